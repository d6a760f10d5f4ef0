#include "plugin/Params.h"

#include "plugin/PadParameter.h"

#include <cmath>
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

std::optional<float> readAs (const juce::String& text, Unit unit)
{
    const auto value = readTypedValue (text.toStdString(), unit);
    return value.has_value() ? std::optional<float> (static_cast<float> (*value)) : std::nullopt;
}

juce::String withWord (const juce::String& number, const UnitWord& word)
{
    return number + " " + word.text;
}
} // namespace

juce::String formatPercent (float value, int)
{
    return withWord (juce::String (gridSteps (value) / 100), percentWord);
}

juce::String formatTime (float value, int)
{
    const auto steps = gridSteps (value);
    if (steps < 10000)
        return withWord (juce::String (steps / 10), millisecondsWord);
    return withWord (juce::String (value, 2), secondsWord);
}

juce::String formatDecibels (float value, int)
{
    return withWord (juce::String (value, 1), decibelsWord);
}

std::optional<float> parsePercent (const juce::String& text) { return readAs (text, Unit::proportion); }
std::optional<float> parseTime (const juce::String& text) { return readAs (text, Unit::seconds); }
std::optional<float> parseDecibels (const juce::String& text) { return readAs (text, Unit::decibels); }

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
