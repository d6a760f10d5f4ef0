#pragma once

#include <juce_graphics/juce_graphics.h>

// After JUCE: Xlib defines macros such as None and Bool that JUCE's and gtest's headers use as
// names, so this header comes after theirs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace zel::test
{
// What a window manager, or a user, does with a program's top-level window: a connection of its
// own to the X server.
class XConnection
{
public:
    // Windows come and go while the tree is walked; Xlib's default handler would end the test
    // process on the first BadWindow.
    explicit XConnection (const char* name = nullptr)
        : display (XOpenDisplay (name)),
          previousHandler (XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; }))
    {
    }

    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
        XSetErrorHandler (previousHandler);
    }

    bool isOpen() const { return display != nullptr; }

    // The top-level window titled `title` that the process `pid` owns, wherever a window
    // manager may have put it in the tree.
    std::optional<Window> findWindow (const juce::String& title, pid_t pid) const
    {
        return search (DefaultRootWindow (display), title, pid);
    }

    std::optional<XWindowAttributes> attributes (Window window) const
    {
        XWindowAttributes result {};
        if (XGetWindowAttributes (display, window, &result) == 0)
            return std::nullopt;
        return result;
    }

    bool acceptsDeleteWindow (Window window) const
    {
        Atom* protocols = nullptr;
        int count = 0;
        if (XGetWMProtocols (display, window, &protocols, &count) == 0)
            return false;

        const auto deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
        const auto found = std::find (protocols, protocols + count, deleteWindow) != protocols + count;
        XFree (protocols);
        return found;
    }

    void sendDeleteWindow (Window window) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

    // Where the window lies on the screen, in the root window's pixels.
    std::optional<juce::Rectangle<int>> areaOnScreen (Window window) const
    {
        const auto windowAttributes = attributes (window);
        int x = 0;
        int y = 0;
        Window child = 0;
        if (! windowAttributes || XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) == 0)
            return std::nullopt;
        return juce::Rectangle<int> (x, y, windowAttributes->width, windowAttributes->height);
    }

    juce::Rectangle<int> screen() const { return { DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)) }; }

    // The colour the X server shows at a point of the window; nothing if it cannot be read.
    std::optional<juce::Colour> pixel (Window window, juce::Point<int> position) const
    {
        const auto windowAttributes = attributes (window);
        if (! windowAttributes)
            return std::nullopt;

        auto* image = XGetImage (display, window, position.x, position.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return std::nullopt;

        XColor colour {};
        colour.pixel = XGetPixel (image, 0, 0);
        XDestroyImage (image);
        XQueryColor (display, windowAttributes->colormap, &colour);
        return juce::Colour (static_cast<juce::uint8> (colour.red >> 8),
                             static_cast<juce::uint8> (colour.green >> 8),
                             static_cast<juce::uint8> (colour.blue >> 8));
    }

    // What the X server shows of `area` of the window; an invalid image if it cannot be read.
    juce::Image capture (Window window, juce::Rectangle<int> area) const
    {
        const auto windowAttributes = attributes (window);
        if (! windowAttributes || windowAttributes->visual->c_class != TrueColor)
            return {};

        auto* image = XGetImage (display, window, area.getX(), area.getY(), static_cast<unsigned int> (area.getWidth()), static_cast<unsigned int> (area.getHeight()), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};

        const auto channel = [] (unsigned long pixel, unsigned long mask) {
            const auto shift = __builtin_ctzl (mask);
            return static_cast<juce::uint8> (((pixel & mask) >> shift) * 255 / (mask >> shift));
        };
        const auto* visual = windowAttributes->visual;
        juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                result.setPixelAt (x, y, juce::Colour (channel (pixel, visual->red_mask), channel (pixel, visual->green_mask), channel (pixel, visual->blue_mask)));
            }
        XDestroyImage (image);
        return result;
    }

    // A click of the left button at `position`, delivered to the app that made the window as
    // the server would deliver the user's.
    void click (Window window, juce::Point<int> position) const
    {
        for (const auto type : { ButtonPress, ButtonRelease })
        {
            XEvent event {};
            event.xbutton.type = type;
            event.xbutton.window = window;
            event.xbutton.root = DefaultRootWindow (display);
            event.xbutton.x = position.x;
            event.xbutton.y = position.y;
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            event.xbutton.time = CurrentTime;
            XSendEvent (display, window, False, NoEventMask, &event);
        }
        XFlush (display);
    }

    ::Display* handle() const { return display; }

    struct Icon
    {
        int width = 0;
        int height = 0;
        std::vector<juce::Colour> pixels; // rows, top first

        juce::Colour at (int x, int y) const { return pixels[static_cast<size_t> (y * width + x)]; }
    };

    // The window's icon as a window manager reads it (_NET_WM_ICON: width, height, then ARGB
    // rows); nothing if there is none.
    std::optional<Icon> icon (Window window) const
    {
        const auto data = property (window, XInternAtom (display, "_NET_WM_ICON", False), XA_CARDINAL, 32, 1 << 20);
        std::vector<long> items (data.size() / sizeof (long));
        if (! items.empty())
            std::memcpy (items.data(), data.data(), items.size() * sizeof (long));
        if (items.size() < 2 || items[0] <= 0 || items[1] <= 0 || items.size() < 2 + static_cast<size_t> (items[0] * items[1]))
            return std::nullopt;

        Icon result { static_cast<int> (items[0]), static_cast<int> (items[1]), {} };
        for (size_t i = 0; i < static_cast<size_t> (result.width * result.height); ++i)
            result.pixels.emplace_back (static_cast<juce::uint32> (items[2 + i]));
        return result;
    }

private:
    std::optional<Window> search (Window window, const juce::String& title, pid_t pid) const
    {
        if (name (window) == title && ownerPid (window) == pid)
            return window;

        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return std::nullopt;

        std::optional<Window> found;
        for (unsigned int i = 0; i < count && ! found; ++i)
            found = search (children[i], title, pid);

        if (children != nullptr)
            XFree (children);
        return found;
    }

    juce::String name (Window window) const
    {
        const auto data = property (window, XA_WM_NAME, AnyPropertyType, 8);
        return juce::String::fromUTF8 (data.data(), static_cast<int> (data.size()));
    }

    std::optional<pid_t> ownerPid (Window window) const
    {
        const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);
        if (pidAtom == 0)
            return std::nullopt;

        const auto data = property (window, pidAtom, XA_CARDINAL, 32);
        if (data.size() < sizeof (long))
            return std::nullopt;

        long value = 0;
        std::memcpy (&value, data.data(), sizeof (long));
        return static_cast<pid_t> (value);
    }

    // The property's items as Xlib hands them over: format-32 items come as longs.
    std::vector<char> property (Window window, Atom name, Atom type, int expectedFormat, long maxItems = 1024) const
    {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        std::vector<char> result;

        if (XGetWindowProperty (display, window, name, 0, maxItems, False, type, &actualType, &format, &count, &remaining, &data) == Success
            && data != nullptr && format == expectedFormat)
        {
            const auto itemSize = format == 32 ? sizeof (long) : static_cast<size_t> (format / 8);
            result.assign (reinterpret_cast<const char*> (data), reinterpret_cast<const char*> (data) + count * itemSize);
        }

        if (data != nullptr)
            XFree (data);
        return result;
    }

    ::Display* display;
    XErrorHandler previousHandler;

    JUCE_DECLARE_NON_COPYABLE (XConnection)
};
} // namespace zel::test
