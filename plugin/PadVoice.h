#pragma once

#include "dsp/PartialBank.h"
#include "plugin/VoiceParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// One note of the additive pad: sixteen harmonic partials, each a pair of
// slightly detuned sines (left and right) whose level drifts at random.
class PadVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int maxPartials = zel::PartialBank::numPartials;

    explicit PadVoice (const VoiceParams* voiceParams,
                       zel::PartialBank::InstructionSet instructionSet = zel::PartialBank::fastestAvailable());
    ~PadVoice() override = default;

    void prepare (double sampleRate);

    // Silences a stolen note's fade at once (All Sound Off).
    void dropFade() noexcept { fadeDone = fadeLength; }

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber,
                    float velocity,
                    juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

private:
    // The four controls the partials' block settings follow.
    struct Controls
    {
        float bright, motion, shimmer, odd;
        bool operator== (const Controls& other) const
        {
            return juce::exactlyEqual (bright, other.bright) && juce::exactlyEqual (motion, other.motion)
                && juce::exactlyEqual (shimmer, other.shimmer) && juce::exactlyEqual (odd, other.odd);
        }
    };

    void applyEnvelopeParameters();
    void updateBlock (const Controls& controls, int steps);
    void renderNote (float* left, float* right, int numSamples);
    void renderFade (float* left, float* right, int numSamples);
    static void addProducts (float* destination, const float* sums, const float* gains, int count);

    const VoiceParams* params;
    juce::ADSR envelope;
    zel::PartialBank partials; // each partial's phases and drift, its oscillators and the note's random generator
    float level = 1.0f;
    double frequency = 440.0;
    float lastGain = 0.0f; // of the note's latest sample: where a stolen note's fade holds it
    bool noteStarting = false; // the new note's partials take their gains at once
    int glideSteps = 0;

    // A note taken over for a new one goes on under a short fade, so the steal does not click.
    zel::PartialBank fading;
    float fadeGain = 0.0f;
    int fadeLength = 0, fadeDone = 0;

    // What the partials' settings were last worked out for; no rate at first.
    Controls blockControls {};
    double blockFrequency = 0.0, blockRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadVoice)
};
