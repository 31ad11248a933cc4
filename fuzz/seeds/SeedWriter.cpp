/*
 * Stores seeds as root/target/name and counts failures instead of stopping, so one bad seed does
 * not prevent the others.
 */
#include "SeedWriter.h"

#include <cstdio>
#include <fstream>

namespace qspseeds
{
void SeedWriter::write (const std::string& target, const std::string& name, const Bytes& bytes)
{
    const auto path = pathFor (target, name);
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    // A failed open also leaves the stream not good, so it is reported here too.
    if (! out.good())
        fail ("cannot write " + path.string());
}

std::filesystem::path SeedWriter::pathFor (const std::string& target, const std::string& name)
{
    // The error is not examined; a missing folder shows when the file is written.
    std::error_code error;
    std::filesystem::create_directories (root / target, error);
    return root / target / name;
}

void SeedWriter::fail (const std::string& why)
{
    std::fprintf (stderr, "qsp_fuzz_seeds: %s\n", why.c_str());
    ++failures;
}
} // namespace qspseeds
