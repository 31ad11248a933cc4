#include "VirtualDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qsptest
{
namespace
{
// A loaded machine may take many seconds to start a server or a window manager.
constexpr auto startTimeout = std::chrono::seconds (60);
constexpr int firstDisplayNumber = 99;
constexpr int lastDisplayNumber = 199;

// Takes the arguments by value to have writable strings that last until the spawn returns. The
// program is looked up in PATH. A failed start gives 0, which stop() ignores and callers test for.
pid_t spawnQuietly (std::vector<std::string> arguments, char** environment)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy (&actions);
    return result == 0 ? pid : 0;
}

/** Whether the server's lock file for the display number names the process. */
bool ownsLock (int number, pid_t pid)
{
    std::ifstream lock ("/tmp/.X" + std::to_string (number) + "-lock");
    pid_t owner = 0;
    return lock >> owner && owner == pid;
}

// Zero must not reach kill(), where it would signal the caller's whole process group. The blocking
// wait means the process is gone and reaped on return.
void stop (pid_t pid)
{
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
    int status = 0;
    waitpid (pid, &status, 0);
}

bool hasWindowManager (Display* display)
{
    // With True the atom is looked up and not created, so None means that no client has used the
    // name on this server yet.
    const Atom check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The call also succeeds when the property is absent or has another type, but then yields no
    // items; hence the test for exactly one window.
    const bool found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type,
                                           &format, &items, &after, &data) == Success
                    && items == 1;
    // Xlib can hand back a buffer even when it holds no items, so freeing depends on the pointer
    // and not on found.
    if (data != nullptr)
        XFree (data);
    return found;
}
} // namespace

VirtualDisplay::VirtualDisplay()
{
    if (startServer() && ! startWindowManager())
        name.clear();
}

VirtualDisplay::~VirtualDisplay()
{
    // The window manager is a client of the server, so it goes first, while its display still
    // exists.
    stop (windowManager);
    stop (server);
}

bool VirtualDisplay::startServer()
{
    // Away from :0, which JUCE falls back to when DISPLAY is unset. Another test may
    // take a number first: Xvfb then refuses it and the next one is tried.
    for (int number = firstDisplayNumber; number <= lastDisplayNumber; ++number)
    {
        const auto candidate = ":" + std::to_string (number);
        if (access (("/tmp/.X" + std::to_string (number) + "-lock").c_str(), F_OK) == 0
            || access (("/tmp/.X11-unix/X" + std::to_string (number)).c_str(), F_OK) == 0)
            continue;

        // -noreset: the server would reset when the check below disconnects, and
        // refuse the window manager that connects meanwhile.
        server = spawnQuietly ({ "Xvfb", candidate, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset" },
                               environ);
        if (server == 0)
        {
            why = "Xvfb is missing (scripts/install-deps)";
            return false;
        }

        const auto deadline = std::chrono::steady_clock::now() + startTimeout;
        while (std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            if (waitpid (server, &status, WNOHANG) == server)
            {
                server = 0; // lost the race for this number
                break;
            }
            // The server answering must be ours, not the one that won the number.
            if (Display* display = ownsLock (number, server) ? XOpenDisplay (candidate.c_str()) : nullptr)
            {
                XCloseDisplay (display);
                name = candidate;
                return true;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        stop (server);
        server = 0;
    }
    why = "Xvfb did not start";
    return false;
}

bool VirtualDisplay::startWindowManager()
{
    // The inherited DISPLAY is replaced by the new server's. The match is at the start of the
    // entry alone, so WAYLAND_DISPLAY is kept.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string (*entry).rfind ("DISPLAY=", 0) != 0)
            variables.emplace_back (*entry);
    variables.push_back ("DISPLAY=" + name);
    // Pointers are taken once the list is complete, as a later push_back could move the strings.
    std::vector<char*> environment;
    for (auto& variable : variables)
        environment.push_back (variable.data());
    environment.push_back (nullptr);

    windowManager = spawnQuietly ({ "openbox" }, environment.data());
    if (windowManager == 0)
    {
        why = "openbox is missing (scripts/install-deps)";
        return false;
    }

    Display* display = XOpenDisplay (name.c_str());
    if (display == nullptr)
    {
        why = "cannot open " + name;
        return false;
    }
    // Windows mapped before the window manager runs stay unmanaged: wait for it.
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    bool ready = false;
    while (! ready && std::chrono::steady_clock::now() < deadline)
    {
        ready = hasWindowManager (display);
        if (! ready)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    XCloseDisplay (display);
    if (! ready)
        why = "openbox did not start";
    return ready;
}
} // namespace qsptest
