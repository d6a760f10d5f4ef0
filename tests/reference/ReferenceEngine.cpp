#include "tests/reference/ReferenceEngine.h"

#include "plugin/PadSound.h"
#include "plugin/ParameterTable.h"
#include "tests/reference/ReferenceVoice.h"

namespace zel::reference
{
ReferenceEngine::ReferenceEngine()
{
    voiceParams.bright = &parameter ("bright");
    voiceParams.motion = &parameter ("motion");
    voiceParams.shimmer = &parameter ("shimmer");
    voiceParams.odd = &parameter ("odd");
    voiceParams.attack = &parameter ("attack");
    voiceParams.release = &parameter ("release");

    synth.addSound (new PadSound());
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new ReferenceVoice (&voiceParams));
    synth.setNoteStealingEnabled (true);
}

std::atomic<float>& ReferenceEngine::parameter (const juce::String& id)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (id == Params::table[i].id)
            return values[i];
    jassertfalse;
    return values[0];
}

void ReferenceEngine::setParameter (const juce::String& id, float value) { parameter (id).store (value); }

void ReferenceEngine::prepare (double sampleRate)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<ReferenceVoice*> (synth.getVoice (i)))
            voice->prepare (sampleRate);
    chain.prepare (sampleRate, parameter ("space").load(), parameter ("drive").load(), parameter ("volume").load());
}

void ReferenceEngine::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    buffer.clear();
    synth.renderedUpTo = 0;
    synth.soundOffPositions.clear();
    synth.renderNextBlock (buffer, midi, 0, numSamples);

    // From each All Sound Off on, the chain starts again from silence.
    int start = 0;
    for (const int position : synth.soundOffPositions)
    {
        applyChain (buffer, start, position);
        chain.silence();
        start = position;
    }
    applyChain (buffer, start, numSamples);
}

void ReferenceEngine::applyChain (juce::AudioBuffer<float>& buffer, int startSample, int endSample)
{
    const int numOutputs = buffer.getNumChannels();
    const int numSamples = endSample - startSample;
    juce::AudioBuffer<float> segment (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), startSample, numSamples);
    chain.applySpace (segment, numSamples, numOutputs, parameter ("space").load());
    chain.applyDrive (segment, numSamples, parameter ("drive").load());
    chain.applyDcBlocker (segment, numSamples, numOutputs);
    chain.applyVolume (segment, numSamples, numOutputs, parameter ("volume").load());
}

void ReferenceEngine::Synthesiser::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    juce::Synthesiser::renderVoices (buffer, startSample, numSamples);
    renderedUpTo = startSample + numSamples;
}

void ReferenceEngine::Synthesiser::handleMidiEvent (const juce::MidiMessage& message)
{
    if (message.isAllSoundOff())
    {
        allNotesOff (0, false);
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<ReferenceVoice*> (getVoice (i)))
                voice->dropFade();
        soundOffPositions.push_back (renderedUpTo);
        return;
    }
    juce::Synthesiser::handleMidiEvent (message);
}
} // namespace zel::reference
