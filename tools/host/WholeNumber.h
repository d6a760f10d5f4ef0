#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zel::host
{
// A whole number as typed on the command line: decimal digits, a '-' before them allowed
// ("48000.5", "1e3", "+5" and " 5" are none). At most 15 digits: every position and length
// zelpad takes fits, stays exact in a MIDI sequence's time stamps (doubles), and a file size
// reckoned from it stays far inside 64 bits.
std::optional<juce::int64> parseWholeNumber (const juce::String& text);
} // namespace zel::host
