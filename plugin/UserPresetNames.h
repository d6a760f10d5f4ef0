#pragma once

#include "plugin/Utf8.h"

#include <cstring>
#include <string>
#include <string_view>

// Where the user's presets live and what may name one. Plain C++ and header-only, so that the
// plug-in and zelpad agree on both.
namespace UserPresetNames
{
// Below the home folder: the place VST3 defines for a plug-in's user presets on Linux,
// ~/.vst3/presets/<vendor>/<plug-in>/.
inline constexpr std::string_view folderInHome = ".vst3/presets/ZEL Audio/ZEL PAD";
inline constexpr std::string_view extension = ".vstpreset";
// A file name's limit on the file systems Linux users keep their homes on.
inline constexpr std::size_t maximumFileNameBytes = 255;
inline constexpr std::size_t maximumNameBytes = maximumFileNameBytes - extension.size();

// Without the spaces at either end, which are no part of a name.
inline std::string_view trimmed (std::string_view name)
{
    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (! name.empty() && isSpace (name.front()))
        name.remove_prefix (1);
    while (! name.empty() && isSpace (name.back()))
        name.remove_suffix (1);
    return name;
}

// Why `name` (UTF-8) cannot name a preset file, in one sentence; empty when it can.
inline std::string whyNotAName (std::string_view name)
{
    name = trimmed (name);
    if (name.empty())
        return "A preset needs a name.";
    if (name.find ('/') != std::string_view::npos)
        return "A name cannot contain \"/\": it would name a folder.";
    if (name.front() == '.')
        return "A name cannot start with \".\": the file would be hidden.";
    if (! Utf8::isValid (name))
        return "A name must be valid UTF-8 text: this one holds bytes that are not.";
    for (const auto c : name)
        if (static_cast<unsigned char> (c) < 0x20 || c == 0x7f)
            return "A name cannot contain control characters.";
    if (name.size() > maximumNameBytes)
        return "The name is too long: a file name holds at most " + std::to_string (maximumNameBytes) + " bytes before \"" + std::string (extension)
            + "\", and this one needs " + std::to_string (name.size()) + ".";
    return {};
}
} // namespace UserPresetNames
