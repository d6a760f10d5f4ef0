#pragma once

#include "tests/support/BufferChecks.h"
#include "tools/host/NoteEvents.h"
#include "tools/host/Renderer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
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

// The nine values the plug-in itself holds, in their own units, from the state it saves: the
// host's own cache of a parameter shows what the host sent, not what the plug-in kept.
std::map<juce::String, double> savedParameterValues (juce::AudioPluginInstance& instance);

// Odd normalised values a host might send: NaN, infinities, -0, values just outside 0 to 1
// and denormals. `expected` is where the value must leave a parameter: 0 or 1, or -1 when
// the parameter must keep what it had.
struct HostileValue
{
    const char* name;
    float normalised;
    float expected;
};
const std::vector<HostileValue>& hostileValues();

// Sends `normalised` to each of the nine parameters as a host's automation does.
void setEveryParameter (juce::AudioPluginInstance& instance, float normalised);

// Checks that the plug-in's nine values are where `value` must leave them, given the values before.
void expectWhereHostileValueLeavesThem (const HostileValue& value,
                                        const std::map<juce::String, double>& before,
                                        const std::map<juce::String, double>& after);

// Sets a parameter in its own units, as zelpad's --param does.
void setParameter (juce::AudioPluginInstance& instance, const juce::String& id, const juce::String& value);

// Renders `sequence` as zelpad does, collected in one buffer.
juce::AudioBuffer<float> renderToBuffer (juce::AudioPluginInstance& instance,
                                         const juce::MidiMessageSequence& sequence,
                                         const host::RenderSettings& settings);

// A short chord: three notes held for a second, then released.
std::vector<host::NoteEvent> testChord();

// Renders `notes` for `seconds` at the test rate and block size.
juce::AudioBuffer<float> renderNotes (juce::AudioPluginInstance& instance, const std::vector<host::NoteEvent>& notes, double seconds);

} // namespace zel::test
