#include "standalone/XDesktop.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace zel::standalone
{
XDesktop probeXDesktop()
{
    const juce::String name (std::getenv ("DISPLAY"));
    if (name.isEmpty())
        return { "no X display: DISPLAY is not set; set it to an X server (or XWayland), e.g. DISPLAY=:0" };

    // JUCE's connection, opened later, needs Xlib's locking; this must be the first Xlib call.
    XInitThreads();
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return { "no X display: cannot open DISPLAY '" + name + "'; is an X server running there?" };

    XCloseDisplay (display);
    return {};
}
} // namespace zel::standalone
