#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zel::host
{
// Steinberg's .vstpreset file, read and checked by the rules the plug-in writes it by
// (plugin/VstPresetFormat.h): "VST3", a format version, the plug-in's class ID as 32 hex
// digits, the offset of a chunk list that names the component and controller chunks.

// True when the bytes begin as a preset file does, whatever they hold after.
bool looksLikePresetFile (const juce::MemoryBlock& bytes);

// Fails with one line unless the bytes are a well-formed preset file for the class `classId`
// (32 upper-case hex digits) with a component state in it that the plug-in restores.
juce::Result checkPresetFile (const juce::MemoryBlock& bytes, const juce::String& classId);

// The instance's state as a preset file, written by the VST3 SDK's own preset code through
// JUCE's hosting, as a VST3 host saves one; empty on failure.
juce::MemoryBlock getPresetFile (juce::AudioPluginInstance& instance);

// Loads a preset file into the component and the controller as a VST3 host does.
juce::Result setPresetFile (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes);
} // namespace zel::host
