#pragma once

#include <array>
#include <cstddef>
#include <string_view>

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
// the layout, the voices' wiring, the editor, the presets, the tests and the
// benchmarks all read the same facts.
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

// Legal values are the minimum plus whole multiples of this.
inline constexpr float interval = 0.0001f;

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
} // namespace Params
