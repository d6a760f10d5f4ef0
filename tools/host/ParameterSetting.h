#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zel::host
{
// "id=value" from the command line: a ZEL PAD parameter and a value, a plain number in its own
// units or one of its value texts ("50 %", "300 ms", "-6 dB").
struct ParameterSetting
{
    juce::String id;
    juce::String valueText;
    double value = 0.0;
};

// Accepts only known IDs, and plain decimal numbers or value texts within the parameter's range.
juce::Result parseParameterSetting (const juce::String& text, ParameterSetting& setting);

// Sets the hosted parameter the way a host's automation would: the plug-in turns the value
// into its normalised form (through its own text parser), the host sends that.
juce::Result applyParameterSetting (juce::AudioPluginInstance& instance, const ParameterSetting& setting);
} // namespace zel::host
