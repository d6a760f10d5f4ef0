#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zel::host
{
// True when an X display can be opened: DISPLAY is set and a server answers.
bool canOpenDisplay();

// Has the X server keep every pixel of a component's window, and of the windows that other code
// embedded into it (a hosted plug-in's editor, which JUCE's own snapshot of the component cannot
// see), in a pixmap of its own (the Composite extension): the window need not fit on the screen.
class OffscreenCapture
{
public:
    OffscreenCapture();
    ~OffscreenCapture();

    // Call once the component is on the desktop and before it is shown: the server keeps only
    // what the window draws from then on.
    juce::Result start (juce::Component& onDesktop);

    // What the window holds of the component, at the window's own pixel size.
    juce::Result read (juce::Component& component, juce::Image& image) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (OffscreenCapture)
};
} // namespace zel::host
