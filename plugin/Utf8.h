#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as RFC 3629 defines it: every continuation byte where its lead byte says, no overlong
// forms, no surrogates, nothing past U+10FFFF. Plain C++ and header-only, so that the plug-in and
// zelpad judge names and saved states by the same rule.
namespace Utf8
{
// The length of the well-formed sequence at `at`, or 0 when none begins there.
inline std::size_t sequenceLength (std::string_view text, std::size_t at)
{
    const auto byte = [&] (std::size_t i) { return static_cast<unsigned char> (text[at + i]); };
    const auto lead = byte (0);
    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned char secondMin = 0x80, secondMax = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        secondMin = lead == 0xe0 ? 0xa0 : 0x80; // no overlong forms
        secondMax = lead == 0xed ? 0x9f : 0xbf; // no surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        secondMin = lead == 0xf0 ? 0x90 : 0x80; // no overlong forms
        secondMax = lead == 0xf4 ? 0x8f : 0xbf; // nothing past U+10FFFF
    }
    else
        return 0;

    if (text.size() - at < length || byte (1) < secondMin || byte (1) > secondMax)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte (i) & 0xc0) != 0x80)
            return 0;
    return length;
}

inline bool isValid (std::string_view text)
{
    for (std::size_t at = 0; at < text.size();)
    {
        const auto length = sequenceLength (text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// The text with each byte that belongs to no well-formed sequence shown as U+FFFD, so that it
// can be printed.
inline std::string withReplacements (std::string_view text)
{
    std::string shown;
    for (std::size_t at = 0; at < text.size();)
    {
        const auto length = sequenceLength (text, at);
        shown += length == 0 ? std::string_view ("\xef\xbf\xbd") : text.substr (at, length);
        at += length == 0 ? 1 : length;
    }
    return shown;
}
} // namespace Utf8
