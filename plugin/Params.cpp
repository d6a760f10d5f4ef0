#include "plugin/Params.h"

#include "plugin/PadParameter.h"
#include "plugin/ValueText.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

namespace Params
{
namespace
{
// The parameter stores its values in single precision on the 0.0001 grid, so
// 0.4 arrives as 0.39999998 and value × 100 would truncate to 39. Counting grid
// steps first gives the whole number the user set; every other value truncates
// exactly as value × 100 (or × 1000) would.
long long gridSteps (float value)
{
    return std::llround (static_cast<double> (value) / static_cast<double> (interval));
}

struct TypedUnit
{
    std::string_view name; // lower case
    double scale; // to the parameter's own units
};

std::optional<float> parseWithUnits (const juce::String& text, std::initializer_list<TypedUnit> units)
{
    const auto typed = splitNumberAndUnit (text.toStdString());
    if (! typed.has_value())
        return std::nullopt;
    if (typed->unit.empty())
        return static_cast<float> (typed->number);
    for (const auto& unit : units)
        if (typed->unit == unit.name)
            return static_cast<float> (typed->number * unit.scale);
    return std::nullopt;
}
} // namespace

juce::String formatPercent (float value, int)
{
    return juce::String (gridSteps (value) / 100) + " %";
}

juce::String formatTime (float value, int)
{
    const auto steps = gridSteps (value);
    if (steps < 10000)
        return juce::String (steps / 10) + " ms";
    return juce::String (value, 2) + " s";
}

juce::String formatDecibels (float value, int)
{
    return juce::String (value, 1) + " dB";
}

std::optional<float> parsePercent (const juce::String& text) { return parseWithUnits (text, { { "%", 0.01 } }); }
std::optional<float> parseTime (const juce::String& text) { return parseWithUnits (text, { { "ms", 0.001 }, { "s", 1.0 } }); }
std::optional<float> parseDecibels (const juce::String& text) { return parseWithUnits (text, { { "db", 1.0 } }); }

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    using Formatter = juce::String (*) (float, int);
    const auto textsFor = [] (Unit unit) -> std::pair<Formatter, PadParameter::TextReader> {
        switch (unit)
        {
            case Unit::seconds: return { formatTime, parseTime };
            case Unit::decibels: return { formatDecibels, parseDecibels };
            case Unit::proportion: break;
        }
        return { formatPercent, parsePercent };
    };

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    for (const auto& info : table)
    {
        const auto [formatter, parser] = textsFor (info.unit);
        parameters.push_back (std::make_unique<PadParameter> (
            juce::ParameterID { info.id, 1 },
            info.name,
            juce::NormalisableRange<float> { info.minimum, info.maximum, interval, info.skew, false },
            info.defaultValue,
            juce::AudioParameterFloatAttributes {}.withStringFromValueFunction (formatter),
            parser));
    }
    return { parameters.begin(), parameters.end() };
}
} // namespace Params
