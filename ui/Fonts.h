#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zel::ui
{
// The platform's default monospaced face. It is always bold: every caption
// that uses it is set in bold.
juce::Font monoFont (float size, bool bold);

// The platform's default sans-serif face, bold or plain.
juce::Font sansFont (float size, bool bold);
} // namespace zel::ui
