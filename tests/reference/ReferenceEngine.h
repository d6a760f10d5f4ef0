#pragma once

#include "tests/reference/ReferenceMasterChain.h"
#include "tests/reference/ReferenceVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <map>
#include <vector>

namespace zel::reference
{
// The whole instrument in its plainest form: eight reference voices in the
// framework's synthesiser, then the reference space, drive, DC blocker and
// volume. Parameters are set by identifier in their own units, at any time,
// as a host sets them.
class ReferenceEngine
{
public:
    ReferenceEngine();

    void setParameter (const juce::String& id, float value);
    void prepare (double sampleRate);
    // The buffer's channels are the output bus.
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

private:
    // The framework's synthesiser, told to stop everything at All Sound Off. It
    // handles an event where the stretch it has rendered so far ends, so that
    // is where the chain falls silent too.
    class Synthesiser : public juce::Synthesiser
    {
    public:
        void addReferenceVoice (ReferenceVoice* voice);
        void prepareVoices (double sampleRate);
        // Where in the block each All Sound Off was handled, in order.
        std::vector<int> render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    protected:
        void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
        using juce::Synthesiser::renderVoices;
        void handleMidiEvent (const juce::MidiMessage& message) override;

    private:
        std::vector<ReferenceVoice*> referenceVoices;
        int renderedTo = 0;
        std::vector<int> silencedAt;
    };

    void runChain (juce::AudioBuffer<float>& buffer, int from, int to);
    float value (const char* id) const;

    std::map<juce::String, std::atomic<float>> values;
    Synthesiser synth;
    ReferenceMasterChain chain;
};
} // namespace zel::reference
