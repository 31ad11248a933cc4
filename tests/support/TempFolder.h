// A fresh folder for one test's files, removed with everything in it when the
// object goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qsptest
{
class TempFolder
{
public:
    /** Creates a new, empty folder under the system's temporary folder. */
    TempFolder();
    /** Removes the folder and everything inside it. */
    ~TempFolder();

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    /** The folder itself. */
    const std::filesystem::path& path() const { return folder; }
    /** The UTF-8 path of a file inside the folder (nothing is created). */
    std::string pathOf (const std::string& fileName) const;
    /** Writes the bytes to a file inside the folder, replacing it; returns its UTF-8
        path. A failed write fails the current test. */
    std::string write (const std::string& fileName, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path folder;
};

/** A path as the UTF-8 text the engine takes. */
std::string utf8Path (const std::filesystem::path& path);
} // namespace qsptest
