#pragma once

#include "plugin/ParameterTable.h"
#include "plugin/VoiceParams.h"
#include "tests/reference/ReferenceMasterChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace zel::reference
{
// The whole instrument in its plainest form: eight reference voices in the
// framework's own synthesiser, then the reference space, drive and volume.
// Parameters are set directly in their own units, by ID; all nine must be set
// before the first note.
class ReferenceEngine
{
public:
    static constexpr int numVoices = 8;

    ReferenceEngine();

    void setParameter (const juce::String& id, float value);
    void prepare (double sampleRate);
    // The buffer's channels are the output bus.
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

private:
    // All Sound Off stops every voice at once; the engine then silences the chain after the block.
    struct Synthesiser : juce::Synthesiser
    {
        void handleMidiEvent (const juce::MidiMessage& message) override;
        bool allSoundOff = false;
    };

    std::atomic<float>& parameter (const juce::String& id);

    std::array<std::atomic<float>, Params::table.size()> values {};
    VoiceParams voiceParams;
    Synthesiser synth;
    ReferenceMasterChain chain;
};
} // namespace zel::reference
