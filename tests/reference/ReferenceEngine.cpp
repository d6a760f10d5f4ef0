/*
 * A reference instrument: a juce::Synthesiser with eight ReferenceVoices that share atomic
 * parameter values, followed by an effects chain. process() renders the whole block through the
 * synthesiser, which records the sample at which each All Sound Off arrived. The chain then runs
 * on each stretch between those positions and is silenced at each one, so nothing it held before
 * the message rings on after it. Parameters live in a map filled by the constructor;
 * setParameter() and value() look ids up with at(), which throws on an unknown id.
 */
#include "tests/reference/ReferenceEngine.h"

namespace zel::reference
{
namespace
{
// The instrument's one sound: every note on every channel.
class EveryNote : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

constexpr int polyphony = 8;
} // namespace

ReferenceEngine::ReferenceEngine()
{
    // The nine identifiers, in the order the host lists them.
    for (const char* id : { "bright", "motion", "shimmer", "odd", "attack", "release", "space", "drive", "volume" })
        values.try_emplace (id, 0.0f);

    // The controls point into map entries. std::map never moves its nodes and nothing is inserted
    // after this, so the pointers stay valid for the engine's lifetime.
    const ReferenceVoice::Controls controls { &values.at ("bright"), &values.at ("motion"), &values.at ("shimmer"),
                                              &values.at ("odd"), &values.at ("attack"), &values.at ("release") };
    // The synthesiser takes ownership of the sound and the voices; referenceVoices only keeps
    // typed pointers to the same voices.
    synth.addSound (new EveryNote());
    for (int i = 0; i < polyphony; ++i)
        synth.addReferenceVoice (new ReferenceVoice (controls));
    synth.setNoteStealingEnabled (true);
}

// at() throws std::out_of_range for an id that is not one of the nine.
void ReferenceEngine::setParameter (const juce::String& id, float newValue) { values.at (id).store (newValue); }

float ReferenceEngine::value (const char* id) const { return values.at (id).load(); }

void ReferenceEngine::prepare (double sampleRate)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
    synth.prepareVoices (sampleRate);
    chain.prepare (sampleRate);
}

void ReferenceEngine::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Flushes denormals to zero for the rest of this call.
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    // From each All Sound Off on, the chain starts again from silence.
    int from = 0;
    // With All Sound Off recorded at 100 and 300 in a block of 512, the chain runs 0 to 100, is
    // silenced, runs 100 to 300, is silenced, then runs 300 to 512.
    for (const int silencedFrom : synth.render (buffer, midi))
    {
        runChain (buffer, from, silencedFrom);
        chain.silence();
        from = silencedFrom;
    }
    runChain (buffer, from, buffer.getNumSamples());
}

void ReferenceEngine::runChain (juce::AudioBuffer<float>& buffer, int from, int to)
{
    const int outputs = buffer.getNumChannels();
    const int length = to - from;
    // Refers to the same channel memory, offset by from, without copying. Two silences at the same
    // position give a stretch of length 0.
    juce::AudioBuffer<float> stretch (buffer.getArrayOfWritePointers(), outputs, from, length);
    chain.process (stretch, outputs, value ("space"), value ("drive"), value ("volume"));
}

void ReferenceEngine::Synthesiser::addReferenceVoice (ReferenceVoice* voice)
{
    referenceVoices.push_back (voice);
    addVoice (voice);
}

void ReferenceEngine::Synthesiser::prepareVoices (double sampleRate)
{
    for (auto* voice : referenceVoices)
        voice->prepare (sampleRate);
}

std::vector<int> ReferenceEngine::Synthesiser::render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // Reset so that an All Sound Off arriving before any rendering is recorded at 0.
    renderedTo = 0;
    silencedAt.clear();
    renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
    return silencedAt;
}

void ReferenceEngine::Synthesiser::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    juce::Synthesiser::renderVoices (buffer, startSample, numSamples);
    // renderNextBlock renders the stretch up to each MIDI event before handling that event, so
    // renderedTo is the position of the event handled next.
    renderedTo = startSample + numSamples;
}

void ReferenceEngine::Synthesiser::handleMidiEvent (const juce::MidiMessage& message)
{
    if (! message.isAllSoundOff())
    {
        juce::Synthesiser::handleMidiEvent (message);
        return;
    }
    // On any channel, every voice stops dead, a note taken over included.
    allNotesOff (0, false);
    for (auto* voice : referenceVoices)
        voice->endFade();
    silencedAt.push_back (renderedTo);
}
} // namespace zel::reference
