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
    kind of file: it is opened without waiting and checked once open. */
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

/** As openRegularFile, and gives the opened file's identity (its size among it)
    from the same look that found it regular; null when either fails. */
std::FILE* openRegularFile (const std::string& utf8Path, FileIdentity& identity);

/** Reads up to bytes at offset without using or moving the stream's position, so
    that several threads may read one open file at once; the count read (short
    only at the file's end) or -1 when the system refuses. The stream's own
    buffer is bypassed: reads by position and by stream do not mix on one file.
    A stream without a system file (a memory stream) is read through the stream,
    locked, and left where it stood. */
std::int64_t readFileAt (std::FILE* file, std::int64_t offset, void* destination, std::int64_t bytes);

/** How many reads by position had to wait for the disk, in the whole process, where
    the system can tell (Linux; elsewhere 0): a sign that reads side by side pay. */
std::uint64_t readsThatWaited();

/** As readFileAt, but only what the system can give without waiting for the disk,
    where it can tell (Linux): a read that would wait comes back short. Where the
    system cannot tell, a plain readFileAt. */
std::int64_t readCachedFileAt (std::FILE* file, std::int64_t offset, void* destination, std::int64_t bytes);

/** The byte size of the stream's file without moving its position, as readFileAt
    reads it; -1 when it cannot be told. */
std::int64_t sizeOfFile (std::FILE* file);
} // namespace qsp
