/*
 * Gives each object its own directory, claimed in the constructor and deleted in the destructor.
 * File names come in and paths go out as UTF-8, converted at the edges by fromUtf8 and utf8Path.
 */
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace qsptest
{
namespace
{
std::filesystem::path fromUtf8 (const std::string& text)
{
    // Going through u8string marks the text as UTF-8; a plain char string would be read in the
    // platform's native encoding.
    return std::filesystem::path (std::u8string (text.begin(), text.end()));
}
} // namespace

TempFolder::TempFolder()
{
    const auto base = std::filesystem::temp_directory_path();
    std::random_device entropy;
    for (;;)
    {
        auto candidate = base / ("qsp-test-" + std::to_string (entropy()) + "-" + std::to_string (entropy()));
        // Returns false when the name already exists, so the loop draws another one and never
        // adopts an existing folder. Other errors throw.
        if (std::filesystem::create_directory (candidate))
        {
            folder = std::move (candidate);
            return;
        }
    }
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all (folder, ignored);
}

std::string TempFolder::pathOf (const std::string& fileName) const
{
    return utf8Path (folder / fromUtf8 (fileName));
}

std::string TempFolder::write (const std::string& fileName, const std::vector<std::uint8_t>& bytes) const
{
    const auto filePath = folder / fromUtf8 (fileName);
    std::ofstream out (filePath, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    // Closing flushes the buffer first, so the check below also catches errors that only appear
    // then.
    out.close();
    if (! out)
        ADD_FAILURE() << "could not write " << utf8Path (filePath);
    return utf8Path (filePath);
}

std::string utf8Path (const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return std::string (text.begin(), text.end());
}
} // namespace qsptest
