#pragma once

#include "plugin/VoiceParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <utility>

namespace zel::reference
{
// The additive voice in its plainest form: every partial of every sample worked
// out on its own, with two libm sines and a random draw, in the order the
// arithmetic is defined. Slow on purpose; the oracle the optimised voice is
// measured against.
class ReferenceVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int maxPartials = 16;

    explicit ReferenceVoice (const VoiceParams* voiceParams);

    // Also drops the fade of a note taken over.
    void prepare (double sampleRate);
    // All Sound Off: nothing of a note taken over may sound on.
    void dropFade();

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

private:
    using Weights = std::array<float, maxPartials>;

    // Everything a note's sound follows from one sample to the next, with the
    // settings of the block it last rendered. A note taken over plays on from a
    // copy of it while it fades.
    struct Tone
    {
        juce::Random random;
        std::array<double, maxPartials> phaseL {};
        std::array<double, maxPartials> phaseR {};
        std::array<float, maxPartials> drift {};
        double frequency = 440.0;
        float driftStep = 0.0f;
        double spread = 0.0;
        // Each partial's level glides to its target; all share one count of steps.
        Weights weight {};
        Weights weightTarget {};
        Weights weightStep {};
        int weightStepsLeft = 0;
    };

    void applyEnvelopeParameters();
    static Weights partialWeights (float bright, float odd);
    void followWeights (const Weights& wanted);
    std::pair<float, float> nextSample (Tone& sound) const;
    void renderNote (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples);
    void renderFade (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples);
    void startFade();

    const VoiceParams* params;
    juce::ADSR envelope;
    Tone tone;
    bool noteJustStarted = false;
    float level = 1.0f;
    float lastEnvelope = 0.0f;

    Tone fadingTone;
    float fadeHeight = 0.0f;
    int fadeLength = 0;
    int fadeSamplesLeft = 0;
};
} // namespace zel::reference
