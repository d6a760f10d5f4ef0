#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// After JUCE and gtest: Xlib defines macros such as None and Bool that their headers use as names.
#include "tests/host/XConnection.h"

namespace
{
class ClosableWindow final : public juce::TopLevelWindow
{
public:
    ClosableWindow() : TopLevelWindow ("ZEL PAD close test", true) {}

    void userTriedToCloseWindow() override { closeRequested = true; }

    bool closeRequested = false;
};
} // namespace

// Xlib reads events into its own queue while it waits for any reply, where polling the
// connection no longer finds them. A close request read that way must still be handled while
// nothing else happens on the screen, as when the editor rests.
TEST (XEventQueue, CloseRequestReadDuringARoundTripIsHandledAtRest)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display; run the tests under scripts/with-display.sh";

    // A second connection to the same server, as a window manager has.
    const zel::test::XConnection windowManager;
    ASSERT_TRUE (windowManager.isOpen());
    // A bare server has no WM_DELETE_WINDOW atom until someone names it, and JUCE only offers
    // the protocol when the atom exists.
    XInternAtom (windowManager.handle(), "WM_DELETE_WINDOW", False);
    XSync (windowManager.handle(), False);

    ClosableWindow window;
    window.setBounds (0, 0, 120, 80);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    const auto handle = reinterpret_cast<::Window> (window.getWindowHandle());
    ASSERT_TRUE (windowManager.acceptsDeleteWindow (handle));

    windowManager.sendDeleteWindow (handle);
    XSync (windowManager.handle(), False);
    // XQueryPointer: a round trip on JUCE's connection, which reads the close request first.
    juce::Desktop::getMousePosition();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    EXPECT_TRUE (window.closeRequested);
}
