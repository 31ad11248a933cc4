// Runs one of our command-line tools as a user does, in a test's folder, and
// collects what it printed and its exit code.
#pragma once

#include "support/TempFolder.h"

#include <string>

namespace qsptest
{
struct ToolRun
{
    int exitCode = -1;
    /** Standard output and standard error apart, and both together (errors first). */
    std::string out, err, output;
};

/** Runs `program arguments` with the folder as working directory. */
ToolRun runTool (const TempFolder& folder, const std::string& program, const std::string& arguments);
} // namespace qsptest
