#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zel::host
{
// A ZEL PAD parameter as the tool knows it: its string ID and its range in its own
// units (proportions, seconds or decibels). VST3 offers no way to ask for a plain range.
struct ZelPadParameter
{
    juce::String id;
    double minimum = 0.0;
    double maximum = 1.0;
    juce::String unit; // empty for proportions
};

// The nine parameters in host order.
const std::vector<ZelPadParameter>& zelPadParameters();

// Null when `id` is not one of the nine.
const ZelPadParameter* findZelPadParameter (const juce::String& id);

// The longest ZEL PAD can go on sounding after its last event: the longest release, then the
// longest reverb decay (6 s to fall 60 dB) twice over to reach -120 dBFS, and a margin.
double zelPadMaximumTailSeconds();
} // namespace zel::host
