#include "tools/host/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zel::host
{
namespace
{
class DisplayConnection
{
public:
    DisplayConnection() : display (XOpenDisplay (nullptr)) {}
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* get() const { return display; }

private:
    Display* display;

    JUCE_DECLARE_NON_COPYABLE (DisplayConnection)
};

// How to pull one 8-bit channel out of a pixel value with the given mask.
struct ChannelMask
{
    explicit ChannelMask (unsigned long channelMask)
        : mask (channelMask)
    {
        while (channelMask != 0 && (channelMask & 1) == 0)
        {
            channelMask >>= 1;
            ++shift;
        }
        maximum = channelMask;
    }

    juce::uint8 extract (unsigned long pixel) const
    {
        if (maximum == 0)
            return 0;
        return static_cast<juce::uint8> ((((pixel & mask) >> shift) * 255 + maximum / 2) / maximum);
    }

    unsigned long mask;
    int shift = 0;
    unsigned long maximum = 0;
};
} // namespace

bool canOpenDisplay()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;

    const DisplayConnection connection;
    return connection.get() != nullptr;
}

juce::Result captureFromScreen (juce::Component& component, juce::Image& image)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return juce::Result::fail ("the window is not on the screen");

    const DisplayConnection connection;
    auto* display = connection.get();
    if (display == nullptr)
        return juce::Result::fail ("cannot open the X display");

    const auto scale = peer->getPlatformScaleFactor();
    const auto area = (peer->getComponent().getLocalArea (&component, component.getLocalBounds()).toDouble() * scale).toNearestInt();

    const auto window = static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    const auto root = DefaultRootWindow (display);
    int x = 0;
    int y = 0;
    Window child = 0;
    XSync (display, False);
    if (! XTranslateCoordinates (display, window, root, area.getX(), area.getY(), &x, &y, &child))
        return juce::Result::fail ("the window is on another screen");

    // The root window, not the component's own: its pixels include every embedded window,
    // whatever its depth.
    auto* grabbed = XGetImage (display, root, x, y,
                               static_cast<unsigned int> (area.getWidth()), static_cast<unsigned int> (area.getHeight()),
                               AllPlanes, ZPixmap);
    if (grabbed == nullptr)
        return juce::Result::fail ("cannot read the window's pixels from the X server (is it fully on the screen?)");

    const ChannelMask red (grabbed->red_mask);
    const ChannelMask green (grabbed->green_mask);
    const ChannelMask blue (grabbed->blue_mask);

    image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < area.getHeight(); ++row)
        {
            for (int column = 0; column < area.getWidth(); ++column)
            {
                const auto pixel = XGetPixel (grabbed, column, row);
                pixels.setPixelColour (column, row, juce::Colour (red.extract (pixel), green.extract (pixel), blue.extract (pixel)));
            }
        }
    }

    XDestroyImage (grabbed);
    return juce::Result::ok();
}
} // namespace zel::host
