#include "plugin/Params.h"

#include "plugin/PadParameter.h"

#include <cmath>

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

void add (std::vector<std::unique_ptr<juce::RangedAudioParameter>>& parameters,
          const char* id,
          const char* name,
          float minimum,
          float maximum,
          float defaultValue,
          float skew,
          juce::String (*formatter) (float, int))
{
    parameters.push_back (std::make_unique<PadParameter> (
        juce::ParameterID { id, 1 },
        name,
        juce::NormalisableRange<float> { minimum, maximum, interval, skew, false },
        defaultValue,
        juce::AudioParameterFloatAttributes {}
            .withStringFromValueFunction (formatter)
            .withValueFromStringFunction ([] (const juce::String& text) { return text.getFloatValue(); })));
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

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    add (parameters, bright, "Brightness", 0.0f, 1.0f, 0.5f, 1.0f, formatPercent);
    add (parameters, motion, "Motion", 0.0f, 1.0f, 0.5f, 1.0f, formatPercent);
    add (parameters, shimmer, "Shimmer", 0.0f, 1.0f, 0.4f, 1.0f, formatPercent);
    add (parameters, odd, "Odd/Even", 0.0f, 1.0f, 0.5f, 1.0f, formatPercent);
    add (parameters, attack, "Attack", 0.05f, 8.0f, 1.0f, 0.3f, formatTime);
    add (parameters, release, "Release", 0.05f, 12.0f, 2.5f, 0.3f, formatTime);
    add (parameters, space, "Space", 0.0f, 1.0f, 0.35f, 1.0f, formatPercent);
    add (parameters, drive, "Drive", 0.0f, 1.0f, 0.1f, 1.0f, formatPercent);
    add (parameters, volume, "Volume", -60.0f, 6.0f, -10.0f, 2.5f, formatDecibels);
    return { parameters.begin(), parameters.end() };
}
} // namespace Params
