#pragma once

#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace Params
{
// A typed value: its leading decimal number, and the rest trimmed and in lower
// case ("50 %" gives 50 and "%", "-6dB" gives -6 and "db"). Empty when the text
// does not start with a number. Read the same way in every locale, so that a
// host running in German still reads "0.5" as a half. Header-only: zelpad
// reads what users type with the plug-in's own rules.
struct NumberAndUnit
{
    double number = 0.0;
    std::string unit;
};

inline std::optional<NumberAndUnit> splitNumberAndUnit (std::string_view text)
{
    const auto isDigit = [&] (size_t i) { return i < text.size() && std::isdigit (static_cast<unsigned char> (text[i])) != 0; };
    const auto isSpace = [&] (size_t i) { return i < text.size() && std::isspace (static_cast<unsigned char> (text[i])) != 0; };

    size_t i = 0;
    while (isSpace (i))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    const size_t start = i;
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
        size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (isDigit (exponent))
            for (i = exponent; isDigit (i); ++i)
            {
            }
    }

    NumberAndUnit result;
    const auto [end, error] = std::from_chars (text.data() + start, text.data() + i, result.number);
    if (error != std::errc() || end != text.data() + i)
        return std::nullopt;

    size_t unitEnd = text.size();
    while (unitEnd > i && isSpace (unitEnd - 1))
        --unitEnd;
    while (isSpace (i))
        ++i;
    for (; i < unitEnd; ++i)
        result.unit += static_cast<char> (std::tolower (static_cast<unsigned char> (text[i])));
    return result;
}
} // namespace Params
