/*
 * Keeps one scratch folder per process, named by process id so that parallel runs stay apart, and
 * writes inputs into it. Writing under a name used before replaces that file.
 */
#include "FuzzInputFile.h"

#include "FuzzCheck.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace qspfuzz
{
namespace
{
struct Folder
{
    Folder()
    {
        std::error_code error;
        const std::filesystem::path shm ("/dev/shm");
        const auto base = std::filesystem::is_directory (shm, error) ? shm : std::filesystem::temp_directory_path();
        path = (base / ("qsp-fuzz-" + std::to_string (getpid()))).string();
        std::filesystem::create_directories (path);
    }

    ~Folder()
    {
        // The overload with an error code reports a failed removal without throwing, which in a
        // destructor would end the program.
        std::error_code error;
        std::filesystem::remove_all (path, error);
    }

    std::string path;
};
} // namespace

const std::string& scratchFolder()
{
    static const Folder folder;
    return folder.path;
}

std::string writeInput (const std::string& fileName, const std::uint8_t* data, std::size_t size)
{
    const auto path = scratchFolder() + "/" + fileName;
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (data), (std::streamsize) size);
    // Closing flushes the buffered bytes, so the check below also catches a write that fails only
    // then.
    out.close();
    QSP_FUZZ_CHECK (out.good());
    return path;
}
} // namespace qspfuzz
