#include "SeedWriter.h"

#include <cstdio>
#include <fstream>

namespace qspseeds
{
void SeedWriter::write (const std::string& target, const std::string& name, const Bytes& bytes)
{
    const auto folder = root / target;
    std::error_code error;
    std::filesystem::create_directories (folder, error);
    std::ofstream out (folder / name, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    if (! out.good())
    {
        std::fprintf (stderr, "qsp_fuzz_seeds: cannot write %s\n", (folder / name).c_str());
        ++failures;
    }
}
} // namespace qspseeds
