/*
 * Opens, seeks and measures files with UTF-8 paths and 64-bit offsets, raises the limit on open
 * files and finds the user's home folder, once for Windows and once for POSIX. On Windows names
 * pass through widen to the wide-character calls; elsewhere their bytes go to the system
 * unchanged. Failures come back as false, null, -1 or an empty string.
 */
#include "platform/QspPlatform.h"
#include "platform/QspWideNames.h"

#include <algorithm>
#include <cstdlib>

#if defined(_WIN32)
 #include <windows.h>
 #include <shlobj.h>
 #include <stdio.h>
 #include <vector>
#else
 #include <pwd.h>
 #include <sys/resource.h>
 #include <unistd.h>
#endif

namespace qsp
{
#if defined(_WIN32)
std::wstring widen (const std::string& utf8)
{
    // The first call only measures, counting the closing null because of the -1; the second
    // converts. A failed measurement leaves a single null, hence an empty string.
    const int length = MultiByteToWideChar (CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide ((size_t) (length > 0 ? length : 1), L'\0');
    if (length > 0)
        MultiByteToWideChar (CP_UTF8, 0, utf8.c_str(), -1, wide.data(), length);
    return wide.data();
}

bool raiseOpenFileLimit (int atLeast)
{
    // _setmaxstdio returns -1 on failure, which the comparison also turns into false. A limit that
    // is already high enough is left alone.
    return _getmaxstdio() >= atLeast || _setmaxstdio (atLeast) >= atLeast;
}

std::FILE* openFileUtf8 (const std::string& utf8Path, const char* mode)
{
    return _wfopen (widen (utf8Path).c_str(), widen (mode).c_str());
}

bool seekFile (std::FILE* file, std::int64_t offset)
{
    return offset >= 0 && _fseeki64 (file, offset, SEEK_SET) == 0;
}

std::int64_t tellFile (std::FILE* file)
{
    return _ftelli64 (file);
}

std::int64_t fileSize (std::FILE* file)
{
    // The caller's position is put back after the jump to the end. If that fails the result is -1,
    // because the next read would start in the wrong place.
    const std::int64_t position = _ftelli64 (file);
    if (position < 0 || _fseeki64 (file, 0, SEEK_END) != 0)
        return -1;
    const std::int64_t size = _ftelli64 (file);
    return _fseeki64 (file, position, SEEK_SET) == 0 ? size : -1;
}

std::string userHomeFolder()
{
    wchar_t* folder = nullptr;
    std::string result;
    if (SHGetKnownFolderPath (FOLDERID_Profile, 0, nullptr, &folder) == S_OK)
    {
        const int length = WideCharToMultiByte (CP_UTF8, 0, folder, -1, nullptr, 0, nullptr, nullptr);
        std::vector<char> utf8 ((size_t) (length > 0 ? length : 1), '\0');
        if (length > 0)
            WideCharToMultiByte (CP_UTF8, 0, folder, -1, utf8.data(), length, nullptr, nullptr);
        result = utf8.data();
    }
    // The buffer belongs to the caller whether or not the lookup succeeded, and freeing null does
    // nothing.
    CoTaskMemFree (folder);
    return result;
}
#else
bool raiseOpenFileLimit (int atLeast)
{
    rlimit limit {};
    if (getrlimit (RLIMIT_NOFILE, &limit) != 0)
        return false;

    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= (rlim_t) atLeast)
        return true;
    if (limit.rlim_cur == RLIM_INFINITY)
        return true;

    // Only the soft limit moves, and no further than the hard one. With a soft limit of 256, a
    // hard limit of 4096 and a request for 10000, it becomes 4096 and the result is still false.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? (rlim_t) atLeast
                                                     : std::min ((rlim_t) atLeast, limit.rlim_max);
    return setrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= (rlim_t) atLeast;
}

std::FILE* openFileUtf8 (const std::string& utf8Path, const char* mode)
{
    return std::fopen (utf8Path.c_str(), mode);
}

// With a 32-bit off_t the casts below would cut offsets from 2 GiB upwards.
static_assert (sizeof (off_t) == 8, "64-bit file offsets are needed for large instrument files");

bool seekFile (std::FILE* file, std::int64_t offset)
{
    return offset >= 0 && fseeko (file, (off_t) offset, SEEK_SET) == 0;
}

std::int64_t tellFile (std::FILE* file)
{
    return (std::int64_t) ftello (file);
}

std::int64_t fileSize (std::FILE* file)
{
    const off_t position = ftello (file);
    if (position < 0 || fseeko (file, 0, SEEK_END) != 0)
        return -1;
    const off_t size = ftello (file);
    return fseeko (file, position, SEEK_SET) == 0 ? (std::int64_t) size : -1;
}

std::string userHomeFolder()
{
    // HOME takes precedence over the user database; an empty HOME counts as unset.
    if (const char* home = std::getenv ("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* entry = getpwuid (getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}
#endif
} // namespace qsp
