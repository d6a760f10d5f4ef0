#pragma once

#include "plugin/SoundOffs.h"

#include <juce_audio_basics/juce_audio_basics.h>

// juce::Synthesiser with its own voice stealing and a real All Sound Off.
//
// The framework's stealing policy is kept exactly, but its scratch list frees
// its storage on every steal, so each stolen note would allocate on the audio
// thread; this one sorts into a fixed array.
//
// The framework treats All Sound Off (controller 120) as All Notes Off, so a
// DAW's panic button would leave every note to its release, up to 12 s. Here
// it stops every voice on every channel, stolen notes' fades included, at the
// message's sample position, and tells the caller where.
class PadSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maximumVoices = 16;

    // Call before rendering each block.
    void beginBlock() noexcept;
    // Where All Sound Off silenced the voices in the block rendered last.
    const SoundOffs& getSoundOffs() const noexcept { return soundOffs; }

protected:
    void handleMidiEvent (const juce::MidiMessage& message) override;
    // The framework handles each event where the stretch it has rendered ends.
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel,
                                              int midiNoteNumber) const override;

private:
    int renderedTo = 0;
    SoundOffs soundOffs;
};
