#include "plugin/Params.h"

#include "plugin/PadParameter.h"
#include "plugin/ValueText.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace Params
{
namespace
{
constexpr float interval = 0.0001f;

// The parameter stores its values in single precision on the 0.0001 grid, so
// 0.4 arrives as 0.39999998 and value × 100 would truncate to 39. Counting grid
// steps first gives the whole number the user set; every other value truncates
// exactly as value × 100 (or × 1000) would.
long long gridSteps (float value)
{
    return std::llround (static_cast<double> (value) / static_cast<double> (interval));
}

struct Unit
{
    std::string_view name; // lower case
    double scale;          // to the parameter's own units
};

float parseWithUnits (const juce::String& text, std::initializer_list<Unit> units)
{
    if (const auto typed = splitNumberAndUnit (text.toStdString()))
        for (const auto& unit : units)
            if (typed->unit == unit.name)
                return static_cast<float> (typed->number * unit.scale);
    return text.getFloatValue();
}

void add (std::vector<std::unique_ptr<juce::RangedAudioParameter>>& parameters,
          const char* id,
          const char* name,
          float minimum,
          float maximum,
          float defaultValue,
          float skew,
          juce::String (*formatter) (float, int),
          float (*parser) (const juce::String&))
{
    parameters.push_back (std::make_unique<PadParameter> (
        juce::ParameterID { id, 1 },
        name,
        juce::NormalisableRange<float> { minimum, maximum, interval, skew, false },
        defaultValue,
        juce::AudioParameterFloatAttributes {}
            .withStringFromValueFunction (formatter)
            .withValueFromStringFunction (parser)));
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

float parsePercent (const juce::String& text) { return parseWithUnits (text, { { "%", 0.01 } }); }
float parseTime (const juce::String& text) { return parseWithUnits (text, { { "ms", 0.001 }, { "s", 1.0 } }); }
float parseDecibels (const juce::String& text) { return parseWithUnits (text, { { "db", 1.0 } }); }

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    add (parameters, bright, "Brightness", 0.0f, 1.0f, 0.5f, 1.0f, formatPercent, parsePercent);
    add (parameters, motion, "Motion", 0.0f, 1.0f, 0.5f, 1.0f, formatPercent, parsePercent);
    add (parameters, shimmer, "Shimmer", 0.0f, 1.0f, 0.4f, 1.0f, formatPercent, parsePercent);
    add (parameters, odd, "Odd/Even", 0.0f, 1.0f, 0.5f, 1.0f, formatPercent, parsePercent);
    add (parameters, attack, "Attack", 0.05f, 8.0f, 1.0f, 0.3f, formatTime, parseTime);
    add (parameters, release, "Release", 0.05f, 12.0f, 2.5f, 0.3f, formatTime, parseTime);
    add (parameters, space, "Space", 0.0f, 1.0f, 0.35f, 1.0f, formatPercent, parsePercent);
    add (parameters, drive, "Drive", 0.0f, 1.0f, 0.1f, 1.0f, formatPercent, parsePercent);
    add (parameters, volume, "Volume", -60.0f, 6.0f, -10.0f, 2.5f, formatDecibels, parseDecibels);
    return { parameters.begin(), parameters.end() };
}
} // namespace Params
