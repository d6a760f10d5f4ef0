#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zel::standalone
{
// The app's icon (packaging/icon, the same picture the desktop's menu shows), drawn at `size` pixels square.
juce::Image appIcon (int size);
} // namespace zel::standalone
