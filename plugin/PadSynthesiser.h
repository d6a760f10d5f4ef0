#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// juce::Synthesiser with its own voice stealing. The framework's policy is kept
// exactly, but its scratch list frees its storage on every steal, so each stolen
// note would allocate on the audio thread; this one sorts into a fixed array.
class PadSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maximumVoices = 16;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel,
                                              int midiNoteNumber) const override;
};
