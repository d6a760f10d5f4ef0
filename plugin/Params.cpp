#include "plugin/Params.h"

#include "plugin/PadParameter.h"

#include <cmath>
#include <optional>
#include <utility>

namespace Params
{
namespace
{
// The parameter stores the floats nearest the 0.0001 grid, many just below it:
// 0.29 is 0.28999999, and value × 100 would truncate to 28. Counting grid steps
// first gives the whole number the user set; every other value truncates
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

// The grid value nearest `value`, as the float nearest its decimal: 2 s is stored, and told to
// hosts, as 2. The framework's own snapping adds up the steps in single precision and lands a
// little beside many of them (1.9999999 for 2), and a value set through its normalised form
// comes back there.
float snapToGrid (float minimum, float maximum, float value)
{
    const auto stepsFromZero = std::round (static_cast<double> (minimum) * gridStepsPerUnit)
        + std::floor ((static_cast<double> (value) - static_cast<double> (minimum)) * gridStepsPerUnit + 0.5);
    const auto snapped = static_cast<float> (stepsFromZero / gridStepsPerUnit);
    return snapped <= minimum ? minimum : (snapped >= maximum ? maximum : snapped);
}

// The framework's skewed range with the snapping above: no conversion functions, so the skew
// maps values as in any other range, and the interval still tells sliders the step.
juce::NormalisableRange<float> rangeFor (const ParameterInfo& info)
{
    juce::NormalisableRange<float> range { info.minimum, info.maximum, nullptr, nullptr, snapToGrid };
    range.interval = interval;
    range.skew = info.skew;
    return range;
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
            rangeFor (info),
            info.defaultValue,
            juce::AudioParameterFloatAttributes {}.withStringFromValueFunction (formatter),
            parser));
    }
    return { parameters.begin(), parameters.end() };
}
} // namespace Params
