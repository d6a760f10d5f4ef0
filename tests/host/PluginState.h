#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zel::test
{
// The plug-in's own state: the bytes its processor writes in getStateInformation. The VST3 and
// the LV2 build save these same bytes, each wrapped its own way, so a state saved by one
// restores in the other. Works on instances of either format.
juce::MemoryBlock getPluginStateBytes (juce::AudioPluginInstance& instance);

// Restores the bytes the way a host restores a saved project: through IComponent::setState for
// the VST3, through the LV2 state interface for the LV2.
void setPluginStateBytes (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes);
} // namespace zel::test
