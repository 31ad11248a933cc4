// Cases that could hang or crash run in a child process with a time limit, so a
// fault fails its test instead of stopping the suite.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

/** Runs the body (a callable returning an exit code, 0 for success, that explains any
    other code on stderr) in a fresh run of this test binary, GoogleTest's
    thread-safe death-test child, which the alarm ends after seconds. The test
    fails unless the child exits with 0 in time. */
#define QSP_EXPECT_SUCCEEDS_IN_CHILD(seconds, ...)                                    \
    do                                                                                    \
    {                                                                                     \
        GTEST_FLAG_SET (death_test_style, "threadsafe");                                  \
        EXPECT_EXIT (                                                                     \
            {                                                                             \
                ::alarm (seconds);                                                        \
                std::_Exit ((__VA_ARGS__)());                                             \
            },                                                                            \
            ::testing::ExitedWithCode (0), "")                                            \
            << "the child did not finish in " << (seconds) << " s (signal 14: the alarm)"; \
    } while (false)
