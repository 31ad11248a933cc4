#include "platform/QspReadAhead.h"

#if ! defined(_WIN32)
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace qsp
{
#if defined(_WIN32)
void adviseWillRead (const std::string&, std::int64_t, std::int64_t)
{
}
#else
void adviseWillRead (const std::string& utf8Path, std::int64_t offset, std::int64_t length)
{
    // Non-blocking, so that a FIFO put in the file's place cannot hold the open.
    const int fd = ::open (utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
        ::posix_fadvise (fd, (off_t) offset, (off_t) length, POSIX_FADV_WILLNEED);
    ::close (fd);
}
#endif
} // namespace qsp
