// Runs a program as a child process with its own environment and a time limit, so
// that a crash or a hang of what it drives is a result to check, not a lost test.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qsptest
{
struct ChildResult
{
    bool timedOut = false;
    /** The exit code when the child exited normally. */
    std::optional<int> exitCode;
    /** The signal that ended it, when one did. */
    std::optional<int> signal;
    /** What it wrote to its standard output and error. */
    std::string output;

    bool succeeded() const { return ! timedOut && exitCode == 0; }
    std::string describe() const;
};

struct ChildCommand
{
    std::vector<std::string> arguments; // the program first
    /** Variables set for the child; an empty optional removes the variable. */
    std::map<std::string, std::optional<std::string>> environment;
    std::chrono::seconds timeout { 60 };
};

/** Runs the child to its end, or kills it (and everything it started) at the timeout. */
ChildResult runChild (const ChildCommand& command);
} // namespace qsptest
