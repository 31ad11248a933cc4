/*
 * Opens files for reading after two checks of their kind, one by name before the open and one on
 * the open file, since the name may lead elsewhere in between. identityOf then reads the identity
 * from the open stream, not from the path, so it describes the very file being read. The Windows
 * and POSIX bodies keep the same contract.
 */
#include "platform/QspRegularFiles.h"
#include "platform/QspWideNames.h"

#if defined(_WIN32)
 #include <windows.h>
 #include <io.h>
 #include <stdio.h>
 #include <vector>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace qsp
{
#if defined(_WIN32)
static HANDLE handleOf (std::FILE* file)
{
    // The stream still owns this handle, so callers must not close it.
    return (HANDLE) _get_osfhandle (_fileno (file));
}

std::FILE* openRegularFile (const std::string& utf8Path)
{
    const auto name = widen (utf8Path);
    const DWORD attributes = GetFileAttributesW (name.c_str());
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

bool identityOf (std::FILE* file, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (! GetFileInformationByHandle (handleOf (file), &info))
        return false;
    identity.device = info.dwVolumeSerialNumber;
    // Each high half is widened before the shift, as shifting a 32-bit value by 32 is undefined;
    // high 1 and low 5 give 4294967301.
    identity.file = ((std::uint64_t) info.nFileIndexHigh << 32) | info.nFileIndexLow;
    identity.size = (std::int64_t) (((std::uint64_t) info.nFileSizeHigh << 32) | info.nFileSizeLow);
    // FILETIME counts 100 ns steps.
    identity.modifiedNanoseconds = (std::int64_t) ((((std::uint64_t) info.ftLastWriteTime.dwHighDateTime << 32)
                                                    | info.ftLastWriteTime.dwLowDateTime) * 100u);
    return true;
}
#else
std::FILE* openRegularFile (const std::string& utf8Path)
{
    // Looked at before opening, as opening some devices already does something;
    // the open itself never waits (O_NONBLOCK), and the file it gave is checked again
    // in case the name was replaced meanwhile.
    struct stat named {};
    if (::stat (utf8Path.c_str(), &named) != 0 || ! S_ISREG (named.st_mode))
        return nullptr;

    const int descriptor = ::open (utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;

    struct stat opened {};
    const int flags = ::fcntl (descriptor, F_GETFL);
    // Only the open needed O_NONBLOCK, so it is cleared for the reads. A failed F_GETFL is caught
    // before its -1 could be used as flags.
    if (::fstat (descriptor, &opened) != 0 || ! S_ISREG (opened.st_mode) || flags < 0
        || ::fcntl (descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close (descriptor);
        return nullptr;
    }

    std::FILE* file = ::fdopen (descriptor, "rb");
    // On success the stream owns the descriptor and fclose closes it; on failure it must be closed
    // here.
    if (file == nullptr)
        ::close (descriptor);
    return file;
}

bool identityOf (std::FILE* file, FileIdentity& identity)
{
    struct stat status {};
    if (::fstat (::fileno (file), &status) != 0)
        return false;
    identity.device = (std::uint64_t) status.st_dev;
    identity.file = (std::uint64_t) status.st_ino;
    identity.size = (std::int64_t) status.st_size;
    identity.modifiedNanoseconds = (std::int64_t) status.st_mtim.tv_sec * 1000000000 + status.st_mtim.tv_nsec;
    return true;
}
#endif
} // namespace qsp
