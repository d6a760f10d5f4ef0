#include "standalone/XDesktop.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>
#include <optional>

namespace zel::standalone
{
namespace
{
constexpr double unscaledDpi = 96.0;
constexpr double smallestScale = 1.0;
constexpr double largestScale = 3.0;

// XResourceManagerString is the RESOURCE_MANAGER property the connection found on the root
// window: what xrdb, KDE and GNOME write.
std::optional<double> resourceDpi (Display* display)
{
    const char* resources = XResourceManagerString (display);
    if (resources == nullptr)
        return std::nullopt;

    XrmInitialize();
    auto* database = XrmGetStringDatabase (resources);
    if (database == nullptr)
        return std::nullopt;

    std::optional<double> dpi;
    char* type = nullptr;
    XrmValue value {};
    if (XrmGetResource (database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
        dpi = std::strtod (value.addr, nullptr);
    XrmDestroyDatabase (database);
    return dpi;
}

// Xft.dpi over the 96 dpi of an unscaled desktop.
double scaleForDpi (double dpi)
{
    if (! (dpi > 0.0))
        return smallestScale;
    return juce::jlimit (smallestScale, largestScale, dpi / unscaledDpi);
}
} // namespace

XDesktop probeXDesktop()
{
    const juce::String name (std::getenv ("DISPLAY"));
    if (name.isEmpty())
        return { "no X display: DISPLAY is not set; set it to an X server (or XWayland), e.g. DISPLAY=:0", 1.0 };

    // JUCE's connection, opened later, needs Xlib's locking; this must be the first Xlib call.
    XInitThreads();
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return { "no X display: cannot open DISPLAY '" + name + "'; is an X server running there?", 1.0 };

    const auto dpi = resourceDpi (display);
    XCloseDisplay (display);
    return { {}, dpi ? scaleForDpi (*dpi) : 1.0 };
}
} // namespace zel::standalone
