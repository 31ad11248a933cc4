// Why reading a file of outside input stopped: which part was being read, the byte
// offset where that part begins, and what the reader expected to find there.
#pragma once

#include <cstdint>
#include <string>

struct MReadProblem
{
    std::string part;
    std::int64_t offset = 0;
    std::string expected;

    bool empty() const { return part.empty(); }
    /** One line, e.g. "group count at byte 1234: expected at most 3 groups, found 70000". */
    std::string describe() const
    {
        if (empty())
            return {};
        return part + " at byte " + std::to_string (offset) + ": expected " + expected;
    }
};
