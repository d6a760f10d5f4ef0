#pragma once

#include "tools/host/NoteEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace zel::test
{
constexpr double testSampleRate = 48000.0;
constexpr int testBlockSize = 512;

// A fresh instance of the built ZEL PAD.vst3 through JUCE's VST3 hosting; fails the
// current test (and returns null) if it cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin();

// The same for the built ZEL PAD.lv2 through JUCE's LV2 hosting.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltLv2Plugin();

// The current value of the parameter with ZEL PAD's string ID, as the plug-in writes it
// and normalised; a text naming the ID and NaN when the parameter is missing.
juce::String valueText (juce::AudioPluginInstance& instance, const juce::String& id);
float normalisedValue (juce::AudioPluginInstance& instance, const juce::String& id);

// Sets a parameter in its own units, as zelpad's --param does.
void setParameter (juce::AudioPluginInstance& instance, const juce::String& id, const juce::String& value);

// A short chord: three notes held for a second, then released.
std::vector<host::NoteEvent> testChord();

// Renders `notes` for `seconds` at the test rate and block size.
juce::AudioBuffer<float> renderNotes (juce::AudioPluginInstance& instance, const std::vector<host::NoteEvent>& notes, double seconds);

// True when every sample of every channel is finite.
bool allFinite (const juce::AudioBuffer<float>& buffer);

// True when both buffers have the same shape and the same samples, bit for bit.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace zel::test
