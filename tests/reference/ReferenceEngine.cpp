#include "tests/reference/ReferenceEngine.h"

#include "plugin/PadSound.h"
#include "plugin/ParameterTable.h"
#include "tests/reference/ReferenceVoice.h"

#include <utility>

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
    chain.prepare (sampleRate, parameter ("drive").load(), parameter ("volume").load());
}

void ReferenceEngine::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numOutputs = buffer.getNumChannels();
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    buffer.clear();
    synth.renderNextBlock (buffer, midi, 0, numSamples);
    chain.applySpace (buffer, numSamples, numOutputs, parameter ("space").load());
    chain.applyDrive (buffer, numSamples, parameter ("drive").load());
    chain.applyVolume (buffer, numSamples, numOutputs, parameter ("volume").load());

    if (std::exchange (synth.allSoundOff, false))
        chain.silence();
}

void ReferenceEngine::Synthesiser::handleMidiEvent (const juce::MidiMessage& message)
{
    if (message.isAllSoundOff())
    {
        allNotesOff (0, false);
        allSoundOff = true;
        return;
    }
    juce::Synthesiser::handleMidiEvent (message);
}
} // namespace zel::reference
