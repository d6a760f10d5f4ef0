#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace zel::host
{
// One automatable parameter as a host sees it. Values are normalised (0 to 1);
// the texts are the plug-in's own.
struct HostedParameter
{
    int index = 0; // position in the hosting framework's parameter list
    juce::uint32 vst3Id = 0; // the VST3 parameter ID
    juce::String id; // ZEL PAD's string ID, empty for the wrapper's own parameters
    juce::String name;
    float defaultValue = 0.0f;
    juce::String defaultText;
    juce::String minimumText; // text at normalised 0
    juce::String maximumText; // text at normalised 1
};

// The automatable parameters: ZEL PAD's in its own order, then the wrapper's. JUCE's hosting
// adds thousands of non-automatable MIDI controller stand-ins, which are left out, and makes
// an LV2 host's bypass switch a parameter, which is left out too.
std::vector<HostedParameter> listAutomatableParameters (juce::AudioPluginInstance& instance);

// The hosted automatable parameter with ZEL PAD's string ID `id`, or null.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& id);
} // namespace zel::host
