#pragma once

#include <juce_core/juce_core.h>

namespace zel::standalone
{
// The X display the app's window would open on, as far as the app needs it before JUCE opens
// its own connection.
struct XDesktop
{
    juce::String problem; // why there is no display to use; empty when there is one
    double scale = 1.0; // the desktop's scale, from the Xft.dpi resource
};

XDesktop probeXDesktop();
} // namespace zel::standalone
