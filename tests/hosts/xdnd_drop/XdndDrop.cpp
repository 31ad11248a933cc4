// Drops one file on a window as a file manager does, over the X drag-and-drop
// protocol (XDND): enter, position, drop, then the file's URI handed over through
// the XdndSelection. Exits 0 once the target says it finished with the drop.
//   qsp_xdnd_drop <window id> <root x> <root y> <absolute path>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

namespace
{
constexpr long xdndVersion = 3; // the oldest version targets take, JUCE among them
// One limit for the whole exchange, not for each message.
constexpr auto answerTimeout = std::chrono::seconds (30);

// Atoms are numbers the X server gives to names, the same for every client, so the target
// recognises these. Passing False creates a name that does not exist yet.
struct Atoms
{
    explicit Atoms (Display* d)
        : aware (XInternAtom (d, "XdndAware", False)), enter (XInternAtom (d, "XdndEnter", False)),
          position (XInternAtom (d, "XdndPosition", False)), status (XInternAtom (d, "XdndStatus", False)),
          drop (XInternAtom (d, "XdndDrop", False)), finished (XInternAtom (d, "XdndFinished", False)),
          leave (XInternAtom (d, "XdndLeave", False)), selection (XInternAtom (d, "XdndSelection", False)),
          copy (XInternAtom (d, "XdndActionCopy", False)), uriList (XInternAtom (d, "text/uri-list", False))
    {
    }
    Atom aware, enter, position, status, drop, finished, leave, selection, copy, uriList;
};

// Format 32 carries five longs, whose meaning depends on the message type. With an empty event
// mask the server delivers the event to the client that created the target window.
void send (Display* display, Window target, Atom type, long a, long b, long c, long d, long e)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    event.xclient.data.l[4] = e;
    XSendEvent (display, target, False, NoEventMask, &event);
    // Without the flush, a message sent just before the program returns could stay in Xlib's
    // buffer.
    XFlush (display);
}

/** The window itself or its first descendant that says it takes drops. */
Window awareWindow (Display* display, Window window, Atom aware)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Only the property's presence matters here, so one 32-bit unit is read and its value ignored.
    // The buffer is freed before the type is looked at, on both outcomes.
    if (XGetWindowProperty (display, window, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success
        && data != nullptr)
    {
        XFree (data);
        if (type != None)
            return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    Window found = None;
    if (XQueryTree (display, window, &root, &parent, &children, &n) != 0)
    {
        // Depth first: a child's whole subtree is searched before the next sibling, and the loop
        // stops at the first match so that the child list is still freed below.
        for (unsigned int i = 0; i < n && found == None; ++i)
            found = awareWindow (display, children[i], aware);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

/** The path as a file URI: bytes other than unreserved ones and "/" percent-encoded. */
std::string fileUri (const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char byte : path)
    {
        // A plain char may be negative for bytes above 127, which isalnum must not be given and
        // which would spoil the index into the hex digits. The bytes C3 A9 come out as "%C3%A9".
        const auto c = static_cast<unsigned char> (byte);
        if (std::isalnum (c) != 0 || std::strchr ("/-._~", c) != nullptr)
        {
            uri += (char) c;
            continue;
        }
        uri += '%';
        uri += hex[c >> 4];
        uri += hex[c & 15];
    }
    return uri;
}

int fail (const char* why)
{
    std::fprintf (stderr, "xdnd drop: %s\n", why);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
        return fail ("usage: qsp_xdnd_drop <window id> <root x> <root y> <absolute path>");
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return fail ("no display");
    const Atoms atoms (display);
    // Base 0 lets the window id be decimal or hexadecimal with 0x.
    const Window target = awareWindow (display, (Window) std::strtoul (argv[1], nullptr, 0), atoms.aware);
    if (target == None)
        return fail ("the window takes no drops");
    const long x = std::atol (argv[2]), y = std::atol (argv[3]);
    // Each line of a text/uri-list ends in CR LF, even a single one.
    const std::string uris = fileUri (argv[4]) + "\r\n";

    // Never mapped: it only gives the target an address to answer and owns the selection.
    // Ownership is taken before the first message, as the target may ask for the data as soon as
    // it hears of the drag.
    const Window source = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (display, atoms.selection, source, CurrentTime);

    // The version sits in the top byte, 3 << 24 = 0x03000000. The low bit stays clear, meaning the
    // offered types all fit in the last three longs; one is used.
    send (display, target, atoms.enter, (long) source, xdndVersion << 24, (long) atoms.uriList, 0, 0);
    // Root coordinates share one long: x 100 and y 50 give 0x00640032. So y must stay within 16
    // bits or it would run into x.
    send (display, target, atoms.position, (long) source, 0, (x << 16) | y, CurrentTime, (long) atoms.copy);

    bool dropped = false;
    const auto deadline = std::chrono::steady_clock::now() + answerTimeout;
    while (std::chrono::steady_clock::now() < deadline)
    {
        // XNextEvent blocks on an empty queue, which would keep the deadline from being checked,
        // so it is called only when an event is waiting.
        if (XPending (display) == 0)
        {
            struct timespec pause { 0, 10'000'000 };
            nanosleep (&pause, nullptr);
            continue;
        }
        XEvent event;
        XNextEvent (display, &event);
        if (event.type == ClientMessage && (Atom) event.xclient.message_type == atoms.status && ! dropped)
        {
            // Bit 0 of the second long says whether the target would accept a drop here. On a
            // refusal, the leave message ends the drag for the target.
            if ((event.xclient.data.l[1] & 1) == 0)
            {
                send (display, target, atoms.leave, (long) source, 0, 0, 0, 0);
                return fail ("the window refused the file");
            }
            send (display, target, atoms.drop, (long) source, 0, CurrentTime, 0, 0);
            // A target may send further status messages; the flag keeps the drop from being sent
            // twice.
            dropped = true;
        }
        else if (event.type == ClientMessage && (Atom) event.xclient.message_type == atoms.finished)
        {
            std::printf ("xdnd drop: %s taken\n", argv[4]);
            XCloseDisplay (display);
            return 0;
        }
        else if (event.type == SelectionRequest)
        {
            const auto& request = event.xselectionrequest;
            XEvent reply {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor that it gets no data, and it stays so unless the property
            // is written below.
            reply.xselection.property = None;
            if (request.property != None)
            {
                // The data must be in the property before the notification goes out, since the
                // requestor reads it on that signal. Format 8 makes the length a count of bytes,
                // without the closing zero.
                XChangeProperty (display, request.requestor, request.property, request.target, 8, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (uris.data()), (int) uris.size());
                reply.xselection.property = request.property;
            }
            XSendEvent (display, request.requestor, False, NoEventMask, &reply);
            XFlush (display);
        }
    }
    return fail ("the window did not answer");
}
