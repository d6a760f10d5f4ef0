#pragma once

#include <juce_core/juce_core.h>

namespace zel::standalone
{
// The X display the app's window would open on, as far as the app needs it before JUCE opens
// its own connection.
struct XDesktop
{
    juce::String problem; // why there is no display to use; empty when there is one
};

XDesktop probeXDesktop();
} // namespace zel::standalone
