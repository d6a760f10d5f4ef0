#pragma once

#include "plugin/ParameterTable.h"
#include "plugin/VoiceParams.h"
#include "tests/reference/ReferenceMasterChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

namespace zel::reference
{
// The whole instrument in its plainest form: eight reference voices in the
// framework's own synthesiser, then the reference space, drive, DC blocker and
// volume. Parameters are set directly in their own units, by ID; all nine must
// be set before prepare() and the first note.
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
    // All Sound Off stops every voice at once, fades and all. The synthesiser
    // handles an event where the stretch it last rendered ends, so that is
    // where the chain must fall silent too.
    struct Synthesiser : juce::Synthesiser
    {
        void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
        using juce::Synthesiser::renderVoices;
        void handleMidiEvent (const juce::MidiMessage& message) override;

        int renderedUpTo = 0;
        std::vector<int> soundOffPositions;
    };

    std::atomic<float>& parameter (const juce::String& id);
    void applyChain (juce::AudioBuffer<float>& buffer, int startSample, int endSample);

    std::array<std::atomic<float>, Params::table.size()> values {};
    VoiceParams voiceParams;
    Synthesiser synth;
    ReferenceMasterChain chain;
};
} // namespace zel::reference
