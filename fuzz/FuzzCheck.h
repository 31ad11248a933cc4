// Properties a fuzz target asserts beyond "no sanitizer report": a broken one
// aborts, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#define QSP_FUZZ_CHECK(condition)                                                              \
    do                                                                                         \
    {                                                                                          \
        if (! (condition))                                                                     \
        {                                                                                      \
            std::fprintf (stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
