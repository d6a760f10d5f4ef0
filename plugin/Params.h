#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Params
{
// Parameter identifiers in host order (indices 0 to 8).
inline constexpr const char* bright = "bright";
inline constexpr const char* motion = "motion";
inline constexpr const char* shimmer = "shimmer";
inline constexpr const char* odd = "odd";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* space = "space";
inline constexpr const char* drive = "drive";
inline constexpr const char* volume = "volume";

// Value texts; the maximum length a host passes is ignored.
juce::String formatPercent (float value, int maximumLength);
juce::String formatTime (float value, int maximumLength);
juce::String formatDecibels (float value, int maximumLength);

// Typed values: a number followed by one of the parameter's units is read in
// that unit ("50 %", "300 ms", "1.5 s", "-6 dB", any case, spaces optional).
// Anything else reads as its leading number in the parameter's own units (0
// to 1, seconds, decibels), as hosts and scripts send plain numbers; text
// without one reads as 0. The range then limits and snaps the result.
float parsePercent (const juce::String& text);
float parseTime (const juce::String& text);
float parseDecibels (const juce::String& text);

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace Params
