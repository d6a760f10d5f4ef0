#pragma once

#include "plugin/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace Params
{
// Value texts; the maximum length a host passes is ignored.
juce::String formatPercent (float value, int maximumLength);
juce::String formatTime (float value, int maximumLength);
juce::String formatDecibels (float value, int maximumLength);

// Typed values: a number followed by one of the parameter's units is read in
// that unit ("50 %", "300 ms", "1.5 s", "-6 dB", any case, spaces optional); a
// bare number in the parameter's own units (0 to 1, seconds, decibels), as
// hosts and scripts send plain numbers. The range then limits and snaps the
// result. Text without a leading number, or with a unit the parameter does not
// have, reads as nothing: the parameter keeps its value rather than jumping.
std::optional<float> parsePercent (const juce::String& text);
std::optional<float> parseTime (const juce::String& text);
std::optional<float> parseDecibels (const juce::String& text);

// The nine parameters of the table, in its order.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace Params
