/*
 * Sends all writes to a uniquely named temporary file, which commit() renames over the destination
 * after the flush, the error check and the close have succeeded. The destructor removes whatever
 * was not committed, also after a failed rename.
 */
#include "QseReplacingFile.h"

#include "platform/QspPlatform.h"

#include <atomic>
#include <filesystem>
#include <random>

namespace qse
{
namespace
{
std::string temporaryName (const std::string& destination)
{
    static std::atomic<unsigned> counter { 0 };
    std::random_device random;
    // The random part tells processes apart, the counter tells files of one process apart.
    return destination + ".partial-" + std::to_string (random()) + "-" + std::to_string (++counter);
}
} // namespace

ReplacingFile::ReplacingFile (std::string destinationPath)
    : destination (std::move (destinationPath)), temporary (temporaryName (destination))
{
    file = qsp::openFileUtf8 (temporary, "wb");
}

ReplacingFile::~ReplacingFile()
{
    if (file != nullptr)
        std::fclose (file);
    if (! committed)
    {
        std::error_code ignored; // nothing may be there to remove
        std::filesystem::remove (std::filesystem::u8path (temporary), ignored);
    }
}

bool ReplacingFile::commit (std::string& error)
{
    if (file == nullptr)
        return (error = "cannot write \"" + destination + "\""), false;
    // ferror needs the stream still open; fclose is checked as well because it can report a late
    // write error.
    const bool written = std::fflush (file) == 0 && std::ferror (file) == 0;
    const bool closed = std::fclose (file) == 0;
    // Keeps the destructor from closing the stream a second time.
    file = nullptr;
    if (! written || ! closed)
        return (error = "writing \"" + destination + "\" failed"), false;

    std::error_code renameError;
    std::filesystem::rename (std::filesystem::u8path (temporary), std::filesystem::u8path (destination), renameError);
    if (renameError)
        return (error = "cannot replace \"" + destination + "\": " + renameError.message()), false;
    committed = true;
    return true;
}
} // namespace qse
