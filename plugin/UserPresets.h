#pragma once

#include "plugin/Presets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The user's own presets: .vstpreset files in the folder VST3 defines for them on Linux,
// ~/.vst3/presets/ZEL Audio/ZEL PAD/, byte for byte as a VST3 host (or zelpad) saves them, so
// that a file moves freely between the editor, the app, zelpad and any host. Message thread only.
namespace UserPresets
{
struct Entry
{
    juce::String name; // the file's name without ".vstpreset"
    juce::String problem; // why it cannot be loaded; empty when it can
};

juce::File folder();

// The class ID a preset file names: the plug-in's VST3 component, as 32 hex digits.
juce::String classId();

// The presets in the folder, sorted by name ignoring case; a missing folder holds none. Every
// file is read, so that one that cannot be loaded says why (plugin/UserPresetFiles.h).
std::vector<Entry> list();

// Why `name` cannot name a preset file, or ok. Leading and trailing spaces are not part of it.
juce::Result checkName (const juce::String& name);

juce::File fileFor (const juce::String& name);

// The processor state as a preset file, as a VST3 host saves the plug-in's component state.
juce::MemoryBlock toPresetFile (const juce::MemoryBlock& processorState);

// Writes the state as the preset `name`, creating the folder if need be; an existing preset of
// that name is replaced. The file appears whole or not at all.
juce::Result save (const juce::String& name, const juce::MemoryBlock& processorState);

juce::Result remove (const juce::String& name);

// The nine values a preset file holds, in the parameters' own units, named after the file; fails
// with the reason the list shows for a file that cannot be loaded.
juce::Result read (const juce::File& file, const juce::Array<juce::AudioProcessorParameter*>& parameters, Presets::Preset& preset);
} // namespace UserPresets
