/*
 * Has the X server keep a window's pixels off the screen through the Composite extension and turns
 * them into a JUCE image. start opens a display connection of its own, requires Composite 0.2 or
 * later and redirects the component's window; the redirection lasts only while that connection
 * stays open. read then names the window's current pixmap, copies the component's area out of it
 * and converts each pixel with the visual's channel masks. read must follow start and accepts only
 * a component whose window is the redirected one.
 */
#include "tools/host/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace zel::host
{
namespace
{
// The first version that names a window's pixmap.
constexpr int compositeMajor = 0;
constexpr int compositeMinor = 2;

// How to pull one 8-bit channel out of a pixel value with the given mask.
struct ChannelMask
{
    explicit ChannelMask (unsigned long channelMask)
        : mask (channelMask)
    {
        // shift counts the zero bits below the mask, and the mask shifted down is the channel's
        // largest value: mask 0xF800 gives shift 11 and maximum 31.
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
        // The value is scaled to 0–255 with rounding: 16 of maximum 31 gives (16 × 255 + 15) / 31
        // = 132; a zero mask gives maximum 0 and always 0.
        return static_cast<juce::uint8> ((((pixel & mask) >> shift) * 255 + maximum / 2) / maximum);
    }

    unsigned long mask;
    int shift = 0;
    unsigned long maximum = 0;
};

Window windowOf (juce::ComponentPeer& peer)
{
    // The peer's native handle is taken as the X window ID, converted through a pointer-sized
    // integer.
    return static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle()));
}
} // namespace

bool canOpenDisplay()
{
    // Without DISPLAY there is nothing to connect to, so the server is not tried; otherwise a
    // connection is opened and closed at once only to see that the server answers.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay (display);
    return true;
}

// The server keeps a window redirected for as long as the connection that asked is open.
struct OffscreenCapture::Connection
{
    Connection() = default;
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // Opened when the Connection is made and possibly null, which start reports; the const keeps
    // it from being replaced later.
    Display* const display = XOpenDisplay (nullptr);
    Window window = 0;

    JUCE_DECLARE_NON_COPYABLE (Connection)
};

OffscreenCapture::OffscreenCapture() = default;
OffscreenCapture::~OffscreenCapture() = default;

juce::Result OffscreenCapture::start (juce::Component& onDesktop)
{
    auto* peer = onDesktop.getPeer();
    if (peer == nullptr)
        return juce::Result::fail ("the window is not on the desktop");

    // A new connection replaces any earlier one, and closing that one ends its window's
    // redirection.
    connection = std::make_unique<Connection>();
    auto* display = connection->display;
    if (display == nullptr)
        return juce::Result::fail ("cannot open the X display");

    int eventBase = 0;
    int errorBase = 0;
    int major = compositeMajor;
    int minor = compositeMinor;
    // The version query passes in the version wanted and gets back the server's; a server that
    // reports 0.1 is refused.
    if (! XCompositeQueryExtension (display, &eventBase, &errorBase) || XCompositeQueryVersion (display, &major, &minor) == 0
        || (major == compositeMajor && minor < compositeMinor))
        return juce::Result::fail ("the X server lacks the Composite extension, which keeps a window's pixels off the screen");

    connection->window = windowOf (*peer);
    // Automatic redirection keeps the window's contents in a pixmap while the server still draws
    // it on screen; XSync makes the server handle the request before the window is shown.
    XCompositeRedirectWindow (display, connection->window, CompositeRedirectAutomatic);
    XSync (display, False);
    return juce::Result::ok();
}

juce::Result OffscreenCapture::read (juce::Component& component, juce::Image& image) const
{
    auto* peer = component.getPeer();
    if (connection == nullptr || peer == nullptr || windowOf (*peer) != connection->window)
        return juce::Result::fail ("the window's pixels are not kept");

    auto* display = connection->display;
    const auto scale = peer->getPlatformScaleFactor();
    // The component's bounds inside the top-level component, in physical pixels: a component at
    // (10, 20) of 100 by 50 at scale 2 gives (20, 40, 200, 100).
    const auto area = (peer->getComponent().getLocalArea (&component, component.getLocalBounds()).toDouble() * scale).toNearestInt();

    // Syncing first means drawing requests already sent are handled before attributes and pixels
    // are read.
    XSync (display, False);
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, connection->window, &attributes) == 0 || attributes.map_state != IsViewable)
        return juce::Result::fail ("the window is not shown");

    // Named afresh: the server makes a new pixmap whenever the window is resized. It holds the
    // window's border too.
    const auto pixmap = XCompositeNameWindowPixmap (display, connection->window);
    // The pixmap includes the border, so the area is shifted by the border width on both axes.
    auto* grabbed = XGetImage (display, pixmap, area.getX() + attributes.border_width, area.getY() + attributes.border_width,
                               static_cast<unsigned int> (area.getWidth()), static_cast<unsigned int> (area.getHeight()),
                               AllPlanes, ZPixmap);
    // XGetImage returns a copy, so the pixmap can be freed before the copy is checked.
    XFreePixmap (display, pixmap);
    if (grabbed == nullptr)
        return juce::Result::fail ("cannot read the window's pixels from the X server");

    // A pixmap has no visual: the channels are laid out as the window's.
    const ChannelMask red (attributes.visual->red_mask);
    const ChannelMask green (attributes.visual->green_mask);
    const ChannelMask blue (attributes.visual->blue_mask);

    // Colour from three components is opaque, so every pixel of the ARGB image gets full alpha.
    image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    {
        // The braces end the BitmapData before the grabbed image is destroyed and the result
        // returned.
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
