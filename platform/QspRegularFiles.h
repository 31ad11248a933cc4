// Opening outside files for reading only when they are regular files: a FIFO, a
// device or a socket named as an instrument or a sample would block or feed
// endless data, so it counts as a file that cannot be read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace qsp
{
/** Opens a regular file by its UTF-8 path for binary reading; null for anything
    else (missing, a folder, a FIFO, a device, a socket). Never blocks on the
    kind of file: the kind is checked before and again after the open. */
std::FILE* openRegularFile (const std::string& utf8Path);

/** What tells one file apart from another that later takes its name, or from the
    same file changed: the file itself (device and inode, or volume and file
    index), its size and the time of its last change. */
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator== (const FileIdentity& other) const noexcept
    {
        return device == other.device && file == other.file && size == other.size
            && modifiedNanoseconds == other.modifiedNanoseconds;
    }
    bool operator!= (const FileIdentity& other) const noexcept { return ! (*this == other); }
};

/** The identity of an open file; false when the system cannot tell it. */
bool identityOf (std::FILE* file, FileIdentity& identity);
} // namespace qsp
