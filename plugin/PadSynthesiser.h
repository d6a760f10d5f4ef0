#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

// juce::Synthesiser with its own voice stealing and a real All Sound Off.
//
// The framework's stealing policy is kept exactly, but its scratch list frees
// its storage on every steal, so each stolen note would allocate on the audio
// thread; this one sorts into a fixed array.
//
// The framework treats All Sound Off (controller 120) as All Notes Off, so a
// DAW's panic button would leave every note to its release, up to 12 s. Here
// it stops every voice on every channel at the message's sample position.
class PadSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maximumVoices = 16;

    // True once after an All Sound Off: whatever follows the voices (the
    // reverb's tail, the drive's memory) should be silenced too.
    bool takeAllSoundOff() noexcept { return std::exchange (allSoundOffReceived, false); }

protected:
    void handleMidiEvent (const juce::MidiMessage& message) override;

    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel,
                                              int midiNoteNumber) const override;

private:
    bool allSoundOffReceived = false;
};
