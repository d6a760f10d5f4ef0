#pragma once

#include "plugin/VoiceParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace zel::reference
{
// The additive voice in its plainest form: every partial of every sample worked
// out on its own, with a powf, two libm sines and a random draw, in the order
// the arithmetic is defined. Slow on purpose; the oracle the optimised voice is
// measured against.
class ReferenceVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int maxPartials = 16;

    explicit ReferenceVoice (const VoiceParams* voiceParams);

    void prepare (double sampleRate);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

private:
    void applyEnvelopeParameters();

    const VoiceParams* params;
    juce::ADSR envelope;
    juce::Random random;
    std::array<double, maxPartials> phaseL {};
    std::array<double, maxPartials> phaseR {};
    std::array<float, maxPartials> drift {};
    float level = 1.0f;
    double frequency = 440.0;
};
} // namespace zel::reference
