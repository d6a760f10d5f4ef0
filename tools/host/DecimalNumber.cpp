/*
 * Accepts only text that is one decimal number from first character to last: a leading space or
 * '+' is refused here, and trailing characters are refused by the length check.
 */
#include "tools/host/DecimalNumber.h"

#include "plugin/ParameterTable.h"

#include <cctype>
#include <string>

namespace zel::host
{
std::optional<double> parseDecimalNumber (const juce::String& text)
{
    const auto typed = text.toStdString();
    if (typed.empty() || std::isspace (static_cast<unsigned char> (typed.front())) != 0 || typed.front() == '+')
        return std::nullopt;
    const auto number = Params::readLeadingNumber (typed);
    if (! number.has_value() || number->tooLarge || number->length != typed.size())
        return std::nullopt;
    return number->value;
}
} // namespace zel::host
