/*
 * Opens files only when they are regular ones and reads them by byte position, with one body for
 * Windows and one for POSIX. A file is checked as it is opened, and its identity can be taken at
 * the same time. Reads then go to the system's handle or descriptor with an explicit offset,
 * looping until the request is filled or the file ends. Streams with no handle or descriptor fall
 * back to seeking and reading under the stream's lock. On POSIX a read first takes what memory
 * already holds, and a process-wide counter records when that fell short.
 */
#include "platform/QspRegularFiles.h"
#include "platform/QspWideNames.h"

#include "platform/QspPlatform.h"

#include <atomic>

#if defined(_WIN32)
 #include <windows.h>
 #include <algorithm>
 #include <io.h>
 #include <stdio.h>
 #include <vector>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <sys/uio.h>
 #include <unistd.h>
 #include <algorithm>
#endif

namespace qsp
{
namespace
{
// Relaxed order is enough, as no other data is published through this count. The Windows body
// never touches it, hence the attribute.
[[maybe_unused]] std::atomic<std::uint64_t> waitedReads { 0 };

/** Holds the stream's own lock, so that other threads' calls on it wait. */
struct StreamLock
{
    // The lock is recursive per thread, so the stdio calls made while it is held, which lock the
    // stream themselves, do not deadlock.
    explicit StreamLock (std::FILE* f) : file (f)
    {
#if defined(_WIN32)
        _lock_file (file);
#else
        ::flockfile (file);
#endif
    }
    ~StreamLock()
    {
#if defined(_WIN32)
        _unlock_file (file);
#else
        ::funlockfile (file);
#endif
    }
    // A copy would unlock the same stream a second time.
    StreamLock (const StreamLock&) = delete;
    StreamLock& operator= (const StreamLock&) = delete;
    std::FILE* file;
};

// Streams without a file of the system underneath (memory streams) are read
// through the stream, locked against other threads and put back where they stood.
std::int64_t readStreamAt (std::FILE* file, std::int64_t offset, void* destination, std::int64_t bytes)
{
    const StreamLock lock (file);
    const std::int64_t before = tellFile (file);
    // Stays -1 when the position cannot be told or the seek is refused, which keeps a failure
    // apart from a read of 0 bytes at the end.
    std::int64_t got = -1;
    if (before >= 0 && seekFile (file, offset))
        got = (std::int64_t) std::fread (destination, 1, (std::size_t) bytes, file);
    if (before >= 0)
        seekFile (file, before);
    return got;
}

std::int64_t streamSize (std::FILE* file)
{
    const StreamLock lock (file);
    return fileSize (file);
}
} // namespace

#if defined(_WIN32)
static HANDLE handleOf (std::FILE* file)
{
    return (HANDLE) _get_osfhandle (_fileno (file));
}

std::FILE* openRegularFile (const std::string& utf8Path)
{
    const auto name = widen (utf8Path);
    const DWORD attributes = GetFileAttributesW (name.c_str());
    // Asked by name before opening, so a folder or device is turned away without being opened. The
    // invalid value has every bit set, but it is tested by name since it means the query itself
    // failed.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return nullptr;

    std::FILE* file = _wfopen (name.c_str(), L"rb");
    if (file != nullptr && GetFileType (handleOf (file)) != FILE_TYPE_DISK)
    {
        std::fclose (file);
        return nullptr;
    }
    return file;
}

std::FILE* openRegularFile (const std::string& utf8Path, FileIdentity& identity)
{
    std::FILE* file = openRegularFile (utf8Path);
    // A non-null result thus comes with a filled identity; otherwise the stream is closed here, as
    // the caller never receives it.
    if (file != nullptr && ! identityOf (file, identity))
    {
        std::fclose (file);
        return nullptr;
    }
    return file;
}

std::int64_t readFileAt (std::FILE* file, std::int64_t offset, void* destination, std::int64_t bytes)
{
    if (offset < 0 || bytes < 0)
        return -1;
    if (handleOf (file) == INVALID_HANDLE_VALUE)
        return readStreamAt (file, offset, destination, bytes);
    auto* out = static_cast<char*> (destination);
    std::int64_t total = 0;
    while (total < bytes)
    {
        const std::int64_t at = offset + total;
        OVERLAPPED position {};
        // The 64-bit position is split into two 32-bit halves: 5 GiB, 0x140000000, gives Offset
        // 0x40000000 and OffsetHigh 1.
        position.Offset = (DWORD) ((std::uint64_t) at & 0xffffffffu);
        position.OffsetHigh = (DWORD) ((std::uint64_t) at >> 32);
        // ReadFile takes a 32-bit count, so larger requests go in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three rounds.
        const DWORD piece = (DWORD) std::min<std::int64_t> (bytes - total, 1 << 30);
        DWORD got = 0;
        // With an explicit position, starting at or past the end can fail with ERROR_HANDLE_EOF,
        // which counts as a normal end. After any other error, bytes already read are still
        // returned, and -1 is given only when there are none.
        if (! ReadFile (handleOf (file), out + total, piece, &got, &position))
            return GetLastError() == ERROR_HANDLE_EOF ? total : (total > 0 ? total : -1);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

std::uint64_t readsThatWaited()
{
    return 0;
}

std::int64_t readCachedFileAt (std::FILE* file, std::int64_t offset, void* destination, std::int64_t bytes)
{
    return readFileAt (file, offset, destination, bytes);
}

std::int64_t sizeOfFile (std::FILE* file)
{
    LARGE_INTEGER size {};
    if (handleOf (file) == INVALID_HANDLE_VALUE)
        return streamSize (file);
    return GetFileSizeEx (handleOf (file), &size) ? (std::int64_t) size.QuadPart : -1;
}

bool identityOf (std::FILE* file, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (! GetFileInformationByHandle (handleOf (file), &info))
        return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.file = ((std::uint64_t) info.nFileIndexHigh << 32) | info.nFileIndexLow;
    identity.size = (std::int64_t) (((std::uint64_t) info.nFileSizeHigh << 32) | info.nFileSizeLow);
    // FILETIME counts 100 ns steps.
    identity.modifiedNanoseconds = (std::int64_t) ((((std::uint64_t) info.ftLastWriteTime.dwHighDateTime << 32)
                                                    | info.ftLastWriteTime.dwLowDateTime) * 100u);
    return true;
}
#else
namespace
{
void takeIdentity (const struct stat& status, FileIdentity& identity)
{
    identity.device = (std::uint64_t) status.st_dev;
    identity.file = (std::uint64_t) status.st_ino;
    identity.size = (std::int64_t) status.st_size;
    // Seconds are widened to 64 bits before multiplying: 5 s and 250 ns give 5000000250.
    identity.modifiedNanoseconds = (std::int64_t) status.st_mtim.tv_sec * 1000000000 + status.st_mtim.tv_nsec;
}
} // namespace

std::FILE* openRegularFile (const std::string& utf8Path, FileIdentity& identity)
{
    // Opening without waiting (O_NONBLOCK) gives a FIFO or a device at once instead of
    // blocking on it, and what was opened is refused unless it is a regular file. On a
    // regular file the flag changes nothing, so it stays.
    const int descriptor = ::open (utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;

    struct stat opened {};
    // The check looks at the open descriptor, not the path, so swapping the file under that name
    // afterwards cannot change the answer.
    if (::fstat (descriptor, &opened) != 0 || ! S_ISREG (opened.st_mode))
    {
        ::close (descriptor);
        return nullptr;
    }

    // On success the stream owns the descriptor and fclose closes it; on failure it still belongs
    // to this function.
    std::FILE* file = ::fdopen (descriptor, "rb");
    if (file == nullptr)
        ::close (descriptor);
    else
        takeIdentity (opened, identity);
    return file;
}

std::FILE* openRegularFile (const std::string& utf8Path)
{
    FileIdentity unused;
    return openRegularFile (utf8Path, unused);
}

namespace
{
/** Reads on from total bytes already read until bytes or the file's end. */
std::int64_t readRestAt (int descriptor, std::int64_t offset, char* out, std::int64_t total, std::int64_t bytes)
{
    while (total < bytes)
    {
        const ssize_t got = ::pread (descriptor, out + total, (size_t) (bytes - total), (off_t) (offset + total));
        // A signal interrupted the call before any data came, so the same piece is asked for
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return total > 0 ? total : -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

/** What memory holds of the bytes (short where the disk has to bring them), or -1
    where the system cannot tell. */
std::int64_t readHeldAt (int descriptor, std::int64_t offset, void* destination, std::int64_t bytes)
{
#if defined(RWF_NOWAIT)
    iovec piece { destination, (size_t) bytes };
    ssize_t got;
    do
        got = ::preadv2 (descriptor, &piece, 1, (off_t) offset, RWF_NOWAIT);
    while (got < 0 && errno == EINTR);
    if (got >= 0)
        return got;
    // Nothing is in memory yet. Returning 0 rather than -1 tells the caller that the system could
    // answer.
    if (errno == EAGAIN)
        return 0;
#else
    (void) descriptor, (void) offset, (void) destination, (void) bytes;
#endif
    // Kernels and file systems without the flag cannot tell.
    return -1;
}
} // namespace

std::int64_t readFileAt (std::FILE* file, std::int64_t offset, void* destination, std::int64_t bytes)
{
    if (offset < 0 || bytes < 0)
        return -1;
    const int descriptor = ::fileno (file);
    if (descriptor < 0)
        return readStreamAt (file, offset, destination, bytes);

    // What memory holds comes at once; the rest is counted as a wait for the disk.
    const std::int64_t held = readHeldAt (descriptor, offset, destination, bytes);
    // If 4096 bytes are asked for and 1024 are held, the count rises by one and the loop below
    // continues at byte 1024. An answer of -1 is not counted, and the maximum turns it into a
    // start from 0.
    if (held >= 0 && held < bytes)
        waitedReads.fetch_add (1, std::memory_order_relaxed);
    return readRestAt (descriptor, offset, static_cast<char*> (destination), std::max<std::int64_t> (0, held), bytes);
}

std::uint64_t readsThatWaited()
{
    return waitedReads.load (std::memory_order_relaxed);
}

std::int64_t readCachedFileAt (std::FILE* file, std::int64_t offset, void* destination, std::int64_t bytes)
{
    if (offset < 0 || bytes < 0)
        return -1;
    const int descriptor = ::fileno (file);
    if (descriptor < 0)
        return readStreamAt (file, offset, destination, bytes);
    const std::int64_t held = readHeldAt (descriptor, offset, destination, bytes);
    // A result of 0 may mean either that nothing is in memory or that the offset is at the file's
    // end. This path leaves the waiting count alone.
    return held >= 0 ? held : readRestAt (descriptor, offset, static_cast<char*> (destination), 0, bytes);
}

std::int64_t sizeOfFile (std::FILE* file)
{
    struct stat status {};
    if (::fileno (file) < 0)
        return streamSize (file);
    return ::fstat (::fileno (file), &status) == 0 ? (std::int64_t) status.st_size : -1;
}

bool identityOf (std::FILE* file, FileIdentity& identity)
{
    struct stat status {};
    if (::fstat (::fileno (file), &status) != 0)
        return false;
    takeIdentity (status, identity);
    return true;
}
#endif
} // namespace qsp
