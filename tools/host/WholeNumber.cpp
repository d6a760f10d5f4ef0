/*
 * Accepts an optional '-' and 1 to 15 decimal digits, and checks these before converting, so
 * malformed text gives nullopt rather than a partly read value.
 */
#include "tools/host/WholeNumber.h"

namespace zel::host
{
namespace
{
constexpr int maximumDigits = 15;
}

std::optional<juce::int64> parseWholeNumber (const juce::String& text)
{
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > maximumDigits)
        return std::nullopt;
    return text.getLargeIntValue();
}
} // namespace zel::host
