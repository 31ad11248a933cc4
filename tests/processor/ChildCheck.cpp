/*
 * Measures and caps the memory of the calling process through Linux calls, and runs a check as a
 * GoogleTest death test in which exit code 0 means success.
 */
#include "ChildCheck.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace childcheck
{
std::int64_t peakResidentBytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes.
    return (std::int64_t) usage.ru_maxrss * 1024;
}

void limitAddressSpaceGrowth ([[maybe_unused]] std::int64_t bytes)
{
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
    // The first number in statm is the total address space in pages.
    std::int64_t pages = 0;
    std::ifstream ("/proc/self/statm") >> pages;
    const auto used = pages * (std::int64_t) sysconf (_SC_PAGESIZE);
    const rlimit limit { (rlim_t) (used + bytes), (rlim_t) (used + bytes) };
    setrlimit (RLIMIT_AS, &limit);
#endif
}

void expectInChild (int seconds, const std::function<std::string()>& check)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            alarm ((unsigned) seconds);
            const auto failure = check();
            if (! failure.empty())
            {
                std::fprintf (stderr, "%s\n", failure.c_str());
                // _Exit skips the usual clean-up, so buffered text must be flushed here.
                std::fflush (stderr);
                std::_Exit (1);
            }
            std::_Exit (0);
        },
        ::testing::ExitedWithCode (0), "");
}
} // namespace childcheck
