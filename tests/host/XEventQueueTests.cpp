#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <algorithm>

namespace
{
class ClosableWindow final : public juce::TopLevelWindow
{
public:
    ClosableWindow() : TopLevelWindow ("ZEL PAD close test", true) {}

    void userTriedToCloseWindow() override { closeRequested = true; }

    bool closeRequested = false;
};

// A second connection to the same server, as a window manager has.
class WindowManagerConnection
{
public:
    WindowManagerConnection() : display (XOpenDisplay (nullptr)) {}
    ~WindowManagerConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    WindowManagerConnection (const WindowManagerConnection&) = delete;
    WindowManagerConnection& operator= (const WindowManagerConnection&) = delete;

    bool isOpen() const { return display != nullptr; }

    // Whether the window asks for WM_DELETE_WINDOW rather than being killed.
    bool acceptsDeleteWindow (::Window window) const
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

    // Sends the close request and waits until the server has taken it.
    void requestClose (::Window window) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XSync (display, False);
    }

    Display* const display;
};
} // namespace

// Xlib reads events into its own queue while it waits for any reply, where polling the
// connection no longer finds them. A close request read that way must still be handled while
// nothing else happens on the screen, as when the editor rests.
TEST (XEventQueue, CloseRequestReadDuringARoundTripIsHandledAtRest)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display; run the tests under scripts/with-display.sh";

    const WindowManagerConnection windowManager;
    ASSERT_TRUE (windowManager.isOpen());
    // A bare server has no WM_DELETE_WINDOW atom until someone names it, and JUCE only offers
    // the protocol when the atom exists.
    XInternAtom (windowManager.display, "WM_DELETE_WINDOW", False);
    XSync (windowManager.display, False);

    ClosableWindow window;
    window.setBounds (0, 0, 120, 80);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    const auto handle = reinterpret_cast<::Window> (window.getWindowHandle());
    ASSERT_TRUE (windowManager.acceptsDeleteWindow (handle));

    windowManager.requestClose (handle);
    // XQueryPointer: a round trip on JUCE's connection, which reads the close request first.
    juce::Desktop::getMousePosition();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    EXPECT_TRUE (window.closeRequested);
}
