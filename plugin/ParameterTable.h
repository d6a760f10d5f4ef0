#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>
#include <system_error>

namespace Params
{
// How a parameter's value reads and shows: a proportion from 0 to 1 shown as a
// percentage, seconds (milliseconds below one), or decibels.
enum class Unit
{
    proportion,
    seconds,
    decibels
};

// Everything known about one parameter, in its own units. Plain C++, so that
// the layout, the voices' wiring, the editor, the presets, the tests, the
// benchmarks and the zelpad host all read the same facts.
struct ParameterInfo
{
    const char* id;
    const char* name; // what hosts show
    const char* caption; // what the editor's knob shows
    float minimum;
    float maximum;
    float defaultValue;
    float skew;
    Unit unit;
};

// Legal values are the minimum plus whole multiples of this; every minimum is one.
inline constexpr int gridStepsPerUnit = 10000;
inline constexpr float interval = 1.0f / gridStepsPerUnit;

// In host order (indices 0 to 8).
inline constexpr std::array<ParameterInfo, 9> table { {
    { "bright", "Brightness", "BRIGHT", 0.0f, 1.0f, 0.5f, 1.0f, Unit::proportion },
    { "motion", "Motion", "MOTION", 0.0f, 1.0f, 0.5f, 1.0f, Unit::proportion },
    { "shimmer", "Shimmer", "SHIMMER", 0.0f, 1.0f, 0.4f, 1.0f, Unit::proportion },
    { "odd", "Odd/Even", "ODD/EVEN", 0.0f, 1.0f, 0.5f, 1.0f, Unit::proportion },
    { "attack", "Attack", "ATK", 0.05f, 8.0f, 1.0f, 0.3f, Unit::seconds },
    { "release", "Release", "REL", 0.05f, 12.0f, 2.5f, 0.3f, Unit::seconds },
    { "space", "Space", "SPACE", 0.0f, 1.0f, 0.35f, 1.0f, Unit::proportion },
    { "drive", "Drive", "DRIVE", 0.0f, 1.0f, 0.1f, 1.0f, Unit::proportion },
    { "volume", "Volume", "VOLUME", -60.0f, 6.0f, -10.0f, 2.5f, Unit::decibels },
} };

// The identifiers by name, for code that means one parameter in particular.
inline constexpr const char* bright = table[0].id;
inline constexpr const char* motion = table[1].id;
inline constexpr const char* shimmer = table[2].id;
inline constexpr const char* odd = table[3].id;
inline constexpr const char* attack = table[4].id;
inline constexpr const char* release = table[5].id;
inline constexpr const char* space = table[6].id;
inline constexpr const char* drive = table[7].id;
inline constexpr const char* volume = table[8].id;

// The entry for `id`, or null.
constexpr const ParameterInfo* find (std::string_view id)
{
    for (const auto& info : table)
        if (id == info.id)
            return &info;
    return nullptr;
}

// The words a value text ends in, as the texts show them; typed text may use
// any case. Each belongs to one unit, and its scale turns a number in it into
// that unit's own (a proportion, seconds, decibels).
struct UnitWord
{
    const char* text;
    Unit unit;
    double scale;
};

inline constexpr std::array<UnitWord, 4> unitWords { {
    { "%", Unit::proportion, 0.01 },
    { "ms", Unit::seconds, 0.001 },
    { "s", Unit::seconds, 1.0 },
    { "dB", Unit::decibels, 1.0 },
} };

inline constexpr const UnitWord& percentWord = unitWords[0];
inline constexpr const UnitWord& millisecondsWord = unitWords[1];
inline constexpr const UnitWord& secondsWord = unitWords[2];
inline constexpr const UnitWord& decibelsWord = unitWords[3];

// The word `typed` spells in any case, or null.
inline const UnitWord* findUnitWord (std::string_view typed)
{
    const auto sameLetters = [] (char a, char b) { return std::tolower (static_cast<unsigned char> (a)) == std::tolower (static_cast<unsigned char> (b)); };
    for (const auto& word : unitWords)
        if (const std::string_view text (word.text); std::equal (typed.begin(), typed.end(), text.begin(), text.end(), sameLetters))
            return &word;
    return nullptr;
}

// The word whose numbers are the unit's own ("s", "dB"); null for a
// proportion, whose own numbers run from 0 to 1 without a word.
inline const UnitWord* ownWord (Unit unit)
{
    switch (unit)
    {
        case Unit::seconds: return &secondsWord;
        case Unit::decibels: return &decibelsWord;
        case Unit::proportion: break;
    }
    return nullptr;
}

// A decimal number at the start of a text: spaces, an optional '+' or '-',
// digits with an optional point and exponent ("-1.5", "2e3", ".5"), read the
// same in every locale, so that a host running in German still reads "0.5" as
// a half. NaN, infinities and hexadecimal are no numbers. A value too close to
// zero for a double ("1e-400") is a zero, as any calculator reads it; one too
// large ("1e400") is marked, with no value.
struct LeadingNumber
{
    double value = 0.0;
    bool tooLarge = false;
    size_t length = 0; // of the number's text, the spaces before it included
};

inline std::optional<LeadingNumber> readLeadingNumber (std::string_view text)
{
    const auto isDigit = [&] (size_t i) { return i < text.size() && std::isdigit (static_cast<unsigned char> (text[i])) != 0; };

    size_t i = 0;
    while (i < text.size() && std::isspace (static_cast<unsigned char> (text[i])) != 0)
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    const size_t start = i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;

    // The power of ten of the first significant digit, to tell a value too
    // large from one too small when neither fits a double.
    long long magnitude = 0;
    bool significant = false;
    size_t digits = 0;
    for (; isDigit (i); ++i, ++digits)
    {
        if (significant || text[i] != '0')
        {
            significant = true;
            ++magnitude;
        }
    }
    if (i < text.size() && text[i] == '.')
    {
        for (++i; isDigit (i); ++i, ++digits)
        {
            if (! significant && text[i] == '0')
                --magnitude;
            else
                significant = true;
        }
    }
    if (digits == 0)
        return std::nullopt;

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t exponent = i + 1;
        const bool exponentNegative = exponent < text.size() && text[exponent] == '-';
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (isDigit (exponent))
        {
            long long power = 0;
            for (i = exponent; isDigit (i); ++i)
                power = std::min (power * 10 + (text[i] - '0'), 1'000'000'000LL);
            magnitude += exponentNegative ? -power : power;
        }
    }

    LeadingNumber number;
    number.length = i;
    const auto [end, error] = std::from_chars (text.data() + start, text.data() + i, number.value);
    if (error == std::errc::result_out_of_range)
    {
        number.tooLarge = magnitude > 0;
        number.value = negative ? -0.0 : 0.0;
    }
    else if (error != std::errc() || end != text.data() + i)
    {
        return std::nullopt;
    }
    return number;
}

// A value text: its leading decimal number, and the rest trimmed ("50 %" gives
// 50 and "%", "-6dB" gives -6 and "dB"); `unit` views the text it was read
// from. Empty when the text does not start with a number small enough for a
// double.
struct NumberAndUnit
{
    double number = 0.0;
    std::string_view unit;
};

inline std::optional<NumberAndUnit> splitNumberAndUnit (std::string_view text)
{
    const auto number = readLeadingNumber (text);
    if (! number.has_value() || number->tooLarge)
        return std::nullopt;

    const auto isSpace = [&] (size_t i) { return i < text.size() && std::isspace (static_cast<unsigned char> (text[i])) != 0; };
    size_t i = number->length;
    size_t unitEnd = text.size();
    while (unitEnd > i && isSpace (unitEnd - 1))
        --unitEnd;
    while (isSpace (i))
        ++i;
    return NumberAndUnit { number->value, text.substr (i, unitEnd - i) };
}

// Typed text as a value of a parameter in `unit`: a number followed by one of
// that unit's words is read in that word ("300 ms" is 0.3 s); a bare number is
// in the unit's own terms, as hosts and scripts send plain numbers. Anything
// else, a word of another unit included, reads as nothing.
inline std::optional<double> readTypedValue (std::string_view text, Unit unit)
{
    const auto typed = splitNumberAndUnit (text);
    if (! typed.has_value())
        return std::nullopt;
    if (typed->unit.empty())
        return typed->number;
    if (const auto* word = findUnitWord (typed->unit); word != nullptr && word->unit == unit)
        return typed->number * word->scale;
    return std::nullopt;
}
} // namespace Params
