#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zel::host
{
// The whole text as a decimal number, as the plug-in's value texts write them ("-1.5", "2e3",
// ".5", read the same in every locale), nothing before or after it: NaN, infinities, empty text
// and a value too large for a double are none; one too close to zero for a double is zero.
std::optional<double> parseDecimalNumber (const juce::String& text);
} // namespace zel::host
