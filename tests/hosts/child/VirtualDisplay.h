// An X display of the test's own: Xvfb on a free display number with the openbox
// window manager, as a desktop user would have. Both end with the object.
#pragma once

#include <string>
#include <sys/types.h>

namespace qsptest
{
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();

    VirtualDisplay (const VirtualDisplay&) = delete;
    VirtualDisplay& operator= (const VirtualDisplay&) = delete;

    /** False when Xvfb or openbox is missing or did not come up; see problem(). */
    bool isRunning() const { return ! name.empty(); }
    const std::string& problem() const { return why; }
    /** The value for DISPLAY, such as ":103". */
    const std::string& displayName() const { return name; }

private:
    bool startServer();
    bool startWindowManager();

    pid_t server = 0, windowManager = 0;
    std::string name, why;
};
} // namespace qsptest
