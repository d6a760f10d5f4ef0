#include "tools/host/DecimalNumber.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <locale.h>
#include <stdlib.h>
#include <string>

namespace zel::host
{
namespace
{
// strtod in the C locale tells a value too close to zero (a zero) from one too large (an
// infinity), which from_chars reports alike.
double readOutOfRange (std::string_view number)
{
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", nullptr);
    const std::string copy (number);
    return strtod_l (copy.c_str(), nullptr, cLocale);
}
} // namespace

std::optional<LeadingNumber> readLeadingNumber (std::string_view text)
{
    const auto isDigit = [&] (size_t i) { return i < text.size() && std::isdigit (static_cast<unsigned char> (text[i])) != 0; };

    size_t i = 0;
    while (i < text.size() && std::isspace (static_cast<unsigned char> (text[i])) != 0)
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    const auto start = i;
    if (i < text.size() && text[i] == '-')
        ++i;

    size_t digits = 0;
    for (; isDigit (i); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; isDigit (i); ++i)
            ++digits;
    if (digits == 0)
        return std::nullopt;

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        auto exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (isDigit (exponent))
            for (i = exponent; isDigit (i); ++i)
            {
            }
    }

    LeadingNumber number;
    number.length = i;
    const auto digitsText = text.substr (start, i - start);
    const auto [end, error] = std::from_chars (digitsText.data(), digitsText.data() + digitsText.size(), number.value);
    if (error == std::errc::result_out_of_range)
    {
        number.value = readOutOfRange (digitsText);
        number.tooLarge = std::isinf (number.value);
    }
    else if (error != std::errc() || end != digitsText.data() + digitsText.size())
    {
        return std::nullopt;
    }
    return number;
}

std::optional<double> parseDecimalNumber (const juce::String& text)
{
    const auto typed = text.toStdString();
    if (typed.empty() || std::isspace (static_cast<unsigned char> (typed.front())) != 0 || typed.front() == '+')
        return std::nullopt;
    const auto number = readLeadingNumber (typed);
    if (! number.has_value() || number->tooLarge || number->length != typed.size())
        return std::nullopt;
    return number->value;
}
} // namespace zel::host
