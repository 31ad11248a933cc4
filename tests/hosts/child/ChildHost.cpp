// A VST 2.4 host run as a child process by the host-safety tests: it loads the
// built module, lets the plug-in meet its missing samples and layout errors with
// or without a display, and closes it while its dialogs are open. Like many Linux
// hosts it keeps Xlib's default error handler, under which any X error on any
// connection of the process ends it. Exit 0 means the scenario ran as a user
// expects; anything else (a crash, an X error, a timeout) is the test's failure.
//   qsp_child_host <scenario> <module>
// Scenarios:
//   load-first      the library's first instrument loads and plays
//   offline-program an offline host changes to the second instrument; no dialog opens
//   chooser-close   the missing-sample chooser opens; the plug-in is deleted under it
//   editor-close    the editor's layout-error box opens; the user closes the editor
//                   (its host window goes) and the plug-in plays on
#include "Vst2Host.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto loadTimeout = std::chrono::seconds (20);
constexpr auto windowTimeout = std::chrono::seconds (20);
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

int fail (const std::string& why)
{
    std::fprintf (stderr, "qsp_child_host: %s\n", why.c_str());
    return exitFailed;
}

/** The instrument path a state chunk names (empty when nothing is loaded). */
std::string loadedPath (Vst2Host& host)
{
    const auto chunk = host.getChunk();
    const auto end = std::find (chunk.begin(), chunk.end(), (uint8_t) 0);
    return { chunk.begin(), end };
}

bool endsWith (const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare (text.size() - tail.size(), tail.size(), tail) == 0;
}

/** Calls step until it returns true or the time is up; idles the editor meanwhile. */
bool waitFor (Vst2Host& host, std::chrono::seconds timeout, bool idleEditor, const std::function<bool()>& step)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline)
    {
        if (idleEditor)
            host.dispatch (vst2abi::plug::editIdle);
        if (step())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return false;
}

/** The peak of the main pair over half a second of a held note. */
float notePeak (Vst2Host& host)
{
    float peak = 0.0f;
    for (int block = 0; block < 44; ++block)
    {
        std::vector<vst2abi::MidiEvent> events;
        if (block == 0)
            events.push_back (Vst2Host::midiEvent (0, 0x90, 60, 100));
        host.process (events, 512);
        for (int c = 0; c < 2; ++c)
            for (float v : host.outputs[(size_t) c])
                peak = std::max (peak, std::abs (v));
    }
    host.process ({ Vst2Host::midiEvent (0, 0x80, 60, 0) }, 512);
    return peak;
}

/** Watches the screen as a user sees it, through a connection of its own. XCB
    returns each request's error with its reply, so a window that goes away while
    it is looked at never reaches the process's Xlib error handler. */
class Screen
{
public:
    Screen() : connection (xcb_connect (nullptr, nullptr)) {}
    ~Screen() { xcb_disconnect (connection); }

    bool isOpen() const { return xcb_connection_has_error (connection) == 0; }

    /** True when a mapped window whose name begins with prefix exists. */
    bool showsWindow (const std::string& prefix) const
    {
        const auto* screen = xcb_setup_roots_iterator (xcb_get_setup (connection)).data;
        return screen != nullptr && findUnder (screen->root, prefix);
    }

private:
    template <typename Reply>
    using Owned = std::unique_ptr<Reply, decltype (&std::free)>;

    bool isMappedAndNamed (xcb_window_t window, const std::string& prefix) const
    {
        const Owned<xcb_get_property_reply_t> name (
            xcb_get_property_reply (connection,
                                    xcb_get_property (connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                    nullptr),
            &std::free);
        if (name == nullptr)
            return false;
        const std::string text ((const char*) xcb_get_property_value (name.get()),
                                (size_t) xcb_get_property_value_length (name.get()));
        if (text.compare (0, prefix.size(), prefix) != 0)
            return false;

        const Owned<xcb_get_window_attributes_reply_t> attributes (
            xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, window), nullptr),
            &std::free);
        return attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    bool findUnder (xcb_window_t window, const std::string& prefix) const
    {
        if (isMappedAndNamed (window, prefix))
            return true;
        const Owned<xcb_query_tree_reply_t> tree (
            xcb_query_tree_reply (connection, xcb_query_tree (connection, window), nullptr), &std::free);
        if (tree == nullptr)
            return false;
        const auto* children = xcb_query_tree_children (tree.get());
        for (int i = 0; i < xcb_query_tree_children_length (tree.get()); ++i)
            if (findUnder (children[i], prefix))
                return true;
        return false;
    }

    xcb_connection_t* connection;
};

/** The host's own window that the editor is put into, on the host's Xlib connection. */
class HostWindow
{
public:
    HostWindow() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
        XStoreName (display, window, "Dialog test host");
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;
        destroy();
        XCloseDisplay (display);
    }

    void destroy()
    {
        if (window == 0)
            return;
        XDestroyWindow (display, window);
        XSync (display, False);
        window = 0;
    }

    bool isOpen() const { return display != nullptr; }
    void* handle() const { return reinterpret_cast<void*> (window); }

private:
    Display* display;
    Window window = 0;
};

int loadFirst (const std::string& module)
{
    Vst2Host host (module);
    if (! host.isLoaded())
        return fail ("cannot load the module: " + host.error());
    host.start (44100.0f, 512);
    if (! waitFor (host, loadTimeout, false, [&] { return endsWith (loadedPath (host), "first.qse"); }))
        return fail ("the first instrument never finished loading");
    if (notePeak (host) < 0.1f)
        return fail ("the sample that is present does not play");
    return 0;
}

int offlineProgram (const std::string& module)
{
    Screen screen;
    Vst2Host host (module);
    if (! host.isLoaded())
        return fail ("cannot load the module: " + host.error());
    host.offline = true;
    host.start (44100.0f, 512);
    if (! waitFor (host, loadTimeout, false, [&] { return endsWith (loadedPath (host), "first.qse"); }))
        return fail ("the first instrument never finished loading");
    host.process ({}, 512);

    host.dispatch (vst2abi::plug::setProgram, 0, 1);
    const bool loaded = waitFor (host, loadTimeout, false, [&]
    {
        if (screen.isOpen() && screen.showsWindow ("Locate Sample Folder"))
            return true;
        host.process ({}, 512);
        return endsWith (loadedPath (host), "second.qse");
    });
    if (screen.isOpen() && screen.showsWindow ("Locate Sample Folder"))
        return fail ("an offline host without an editor was shown a folder chooser");
    if (! loaded)
        return fail ("the second instrument never finished loading");
    return 0;
}

int chooserClose (const std::string& module)
{
    Screen screen;
    if (! screen.isOpen())
        return fail ("no display");
    {
        Vst2Host host (module);
        if (! host.isLoaded())
            return fail ("cannot load the module: " + host.error());
        host.start (44100.0f, 512);
        if (! waitFor (host, windowTimeout, false, [&] { return screen.showsWindow ("Locate Sample Folder for gone.wav"); }))
            return fail ("the missing-sample chooser never opened");
    }
    if (screen.showsWindow ("Locate Sample Folder"))
        return fail ("the chooser outlived the plug-in");
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    return 0;
}

int editorClose (const std::string& module)
{
    Screen screen;
    if (! screen.isOpen())
        return fail ("no display");
    {
        HostWindow window;
        if (! window.isOpen())
            return fail ("no display for the host window");
        {
            Vst2Host host (module);
            if (! host.isLoaded())
                return fail ("cannot load the module: " + host.error());
            host.start (44100.0f, 512);
            if (! waitFor (host, loadTimeout, false, [&] { return endsWith (loadedPath (host), "first.qse"); }))
                return fail ("the instrument never finished loading");

            host.dispatch (vst2abi::plug::editOpen, 0, 0, window.handle());
            if (! waitFor (host, windowTimeout, true, [&] { return screen.showsWindow ("Layout XML Format Error"); }))
                return fail ("the layout error box never opened");

            // The user closes the editor: the host closes it and destroys its window at once.
            host.dispatch (vst2abi::plug::editClose);
            window.destroy();
            // The plug-in lives on: its timers and messages run while the host plays.
            waitFor (host, std::chrono::seconds (1), false, [&]
            {
                host.process ({}, 512);
                return false;
            });
        }
        if (screen.showsWindow ("Layout XML Format Error"))
            return fail ("the layout error box outlived the plug-in");
    }
    // Errors the plug-in's own connection causes at its end arrive by now, or not at all.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: qsp_child_host <scenario> <module>\n");
        return exitUsage;
    }
    // As every multi-threaded X client must, before its first Xlib call.
    XInitThreads();

    const std::string scenario = argv[1], module = argv[2];
    if (scenario == "load-first")
        return loadFirst (module);
    if (scenario == "offline-program")
        return offlineProgram (module);
    if (scenario == "chooser-close")
        return chooserClose (module);
    if (scenario == "editor-close")
        return editorClose (module);
    std::fprintf (stderr, "qsp_child_host: unknown scenario %s\n", scenario.c_str());
    return exitUsage;
}
