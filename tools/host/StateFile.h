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

// A state file for --state-in: a .vstpreset, or the bare component state that zelpad wrote
// before it wrote presets.
struct StateFile
{
    bool isPreset = true;
    juce::MemoryBlock bytes;
};

// Fails with one line naming the file unless it can be read and holds a state the plug-in
// restores: in a preset of the class `classId` when it begins as a preset does.
juce::Result readStateFile (const juce::File& file, const juce::String& classId, StateFile& state);

// Restores the state as a host does; a bare state the plug-in's component would not have saved
// is refused.
juce::Result applyStateFile (juce::AudioPluginInstance& instance, const StateFile& state);
} // namespace zel::host
