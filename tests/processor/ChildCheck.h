// Checks that run in a child process (a fresh run of this test program), so that a
// crash, a hang or a runaway allocation of the code under test is one failed test
// instead of a broken or stuck suite.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace childcheck
{
/** The highest resident memory of this process so far, in bytes. */
std::int64_t peakResidentBytes();

/** Keeps this process's address space within `bytes` more than it uses now, so that
    a runaway allocation fails at once instead of taking the machine's memory.
    Nothing under a sanitizer, whose shadow memory takes the address space. */
void limitAddressSpaceGrowth (std::int64_t bytes);

/** Runs the check in a child process that must finish within `seconds`; the check
    passes when it returns an empty text, and fails with the text it returns. */
void expectInChild (int seconds, const std::function<std::string()>& check);
} // namespace childcheck
