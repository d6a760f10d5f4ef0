#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zel::host
{
// "id=value" from the command line: a parameter's ID and a value, a plain number in its own
// units or one of its value texts ("50 %", "300 ms", "-6 dB").
struct ParameterSetting
{
    juce::String id;
    juce::String valueText;
};

// Splits "id=value"; fails when there is no '=', or nothing before or after it. What the ID and
// the value mean is the plug-in's to say (resolveParameterSetting).
juce::Result parseParameterSetting (const juce::String& text, ParameterSetting& setting);

// A setting the plug-in accepted: the parameter and the normalised value it read.
struct ResolvedSetting
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float normalisedValue = 0.0f;
};

// Finds the parameter and lets the plug-in read the value through its own text parser, after
// refusing what it would misread: text that is neither a plain number nor a number in a unit of
// the parameter's own value texts, and values outside the range those texts show at either end.
// A number too close to zero for a double is zero.
juce::Result resolveParameterSetting (juce::AudioPluginInstance& instance, const ParameterSetting& setting, ResolvedSetting& resolved);

// Sets the parameter the way a host's automation would.
void applyParameterSetting (const ResolvedSetting& setting);
} // namespace zel::host
