#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

namespace zel::host
{
// A decimal number at the start of a text, as zelpad and the plug-in's value texts write them:
// spaces, an optional '+' or '-', digits with an optional point and exponent ("-1.5", "2e3",
// ".5"), read the same in every locale. NaN, infinities and hexadecimal are no numbers.
struct LeadingNumber
{
    // A value too close to zero for a double ("1e-400") is a zero of its sign, as strtod and
    // any calculator read it; one too large for a double ("1e400") is marked, its value infinite.
    double value = 0.0;
    bool tooLarge = false;
    size_t length = 0; // of the number's text, the spaces before it included
};

std::optional<LeadingNumber> readLeadingNumber (std::string_view text);

// The whole text as such a number, nothing before or after it: NaN, infinities, empty text and a
// value too large for a double are none.
std::optional<double> parseDecimalNumber (const juce::String& text);
} // namespace zel::host
