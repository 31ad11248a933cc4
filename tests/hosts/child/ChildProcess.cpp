/*
 * Starts a program with posix_spawn, polls until it ends or its time is up, and returns what
 * became of it. The command's strings become null-terminated pointer arrays, both output streams
 * go to one temporary file, and that file is read back and deleted once the child has been waited
 * for. A child that could not be started has neither exit code nor signal in its result, just the
 * reason as its output.
 */
#include "ChildProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qsptest
{
namespace
{
// Leaves out every inherited variable named in changes before adding the new values, so that no
// changed name appears twice. With DISPLAY mapped to ":103" the old entry gives way to
// "DISPLAY=:103"; mapped to an empty optional it is just dropped.
std::vector<std::string> childEnvironment (const std::map<std::string, std::optional<std::string>>& changes)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable (*entry);
        const auto name = variable.substr (0, variable.find ('='));
        if (changes.count (name) == 0)
            variables.push_back (variable);
    }
    for (const auto& [name, value] : changes)
        if (value.has_value())
            variables.push_back (name + "=" + *value);
    return variables;
}

// The pointers lead into the strings of texts, which must outlive them and stay unchanged. The
// null at the end is how the spawn finds the length.
std::vector<char*> pointersTo (std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back (text.data());
    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

std::string ChildResult::describe() const
{
    std::ostringstream text;
    if (timedOut)
        text << "timed out";
    else if (signal.has_value())
        text << "killed by signal " << *signal << " (" << strsignal (*signal) << ")";
    else if (exitCode.has_value())
        text << "exit code " << *exitCode;
    text << "\n--- child output ---\n" << output;
    return text.str();
}

ChildResult runChild (const ChildCommand& command)
{
    char outputPath[] = "/tmp/qsp-child-XXXXXX";
    const int outputFile = mkstemp (outputPath);
    ChildResult result;
    if (outputFile < 0)
    {
        result.output = "cannot create the output file";
        return result;
    }

    // Copies, since the spawn wants writable char pointers and command is const.
    auto arguments = command.arguments;
    auto environment = childEnvironment (command.environment);
    auto argv = pointersTo (arguments);
    auto envp = pointersTo (environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Both streams share one open file and so one offset: they append in the order written and do
    // not overwrite each other. A file, unlike a pipe, cannot fill up and block the child while
    // the parent merely polls.
    posix_spawn_file_actions_adddup2 (&actions, outputFile, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, outputFile, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    // Its own process group, so that a timeout ends whatever it started too.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own pid its group id, which kill (-child) below relies on.
    posix_spawnattr_setpgroup (&attributes, 0);

    pid_t child = 0;
    const int spawned = posix_spawn (&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    close (outputFile);

    if (spawned != 0)
    {
        // posix_spawn returns the error number itself, so strerror takes that and not errno.
        result.output = std::string ("cannot start ") + argv[0] + ": " + std::strerror (spawned);
        unlink (outputPath);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + command.timeout;
    int status = 0;
    for (;;)
    {
        // Asked before the clock is read, so a child that has already ended is not reported as
        // timed out.
        if (waitpid (child, &status, WNOHANG) == child)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            result.timedOut = true;
            kill (-child, SIGKILL);
            // SIGKILL cannot be caught, so this wait is for reaping the child; its status is not
            // used after a timeout.
            waitpid (child, &status, 0);
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    if (! result.timedOut)
    {
        if (WIFEXITED (status))
            result.exitCode = WEXITSTATUS (status);
        else if (WIFSIGNALED (status))
            result.signal = WTERMSIG (status);
    }

    std::ifstream output (outputPath, std::ios::binary);
    result.output.assign (std::istreambuf_iterator<char> (output), {});
    unlink (outputPath);
    return result;
}
} // namespace qsptest
