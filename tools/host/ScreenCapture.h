#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zel::host
{
// True when an X display can be opened: DISPLAY is set and a server answers.
bool canOpenDisplay();

// Grabs what the X server shows of a component that sits on the desktop, including windows
// that other code embedded into it (a hosted plug-in's editor), which JUCE's own snapshot
// of the component cannot see.
juce::Result captureFromScreen (juce::Component& component, juce::Image& image);
} // namespace zel::host
