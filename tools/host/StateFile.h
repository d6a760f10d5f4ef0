#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zel::host
{
// The plug-in's own saved state: the bytes its VST3 component writes in IComponent::getState,
// read through the hosted instance (which also asks the controller, and keeps both).
juce::MemoryBlock getComponentState (juce::AudioPluginInstance& instance);

// Hands the bytes to the component's IComponent::setState and syncs the controller and the
// host's parameter values to it. Bytes the plug-in cannot use change nothing.
void setComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state);

// Reads a state file; a missing or unreadable file is an error, its contents are not checked.
juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& state);
} // namespace zel::host
