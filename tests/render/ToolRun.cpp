#include "ToolRun.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace qsptest
{
namespace
{
/** The file's text without the banner line that debug builds of JUCE print. */
std::string readPrinted (const std::string& path)
{
    std::ifstream in (path);
    std::string text, line;
    while (std::getline (in, line))
        if (line.rfind ("JUCE v", 0) != 0)
            text += line + "\n";
    return text;
}
} // namespace

ToolRun runTool (const TempFolder& folder, const std::string& program, const std::string& arguments)
{
    const auto outPath = folder.pathOf ("tool-stdout.txt"), errPath = folder.pathOf ("tool-stderr.txt");
    // A run that has not ended after two minutes is stopped (exit code 124), so a hang fails the test.
    const auto command = "cd '" + folder.path().string() + "' && timeout -k 5 120 '" + program + "' " + arguments + " >'" + outPath + "' 2>'" + errPath + "'";
    ToolRun run;
    const int status = std::system (command.c_str());
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.out = readPrinted (outPath);
    run.err = readPrinted (errPath);
    run.output = run.err + run.out;
    return run;
}
} // namespace qsptest
