#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace zel::reference
{
// The additive voice, slow on purpose: for every sample and every partial
// below the limit one random draw, one powf of the tilt and two sines from the
// C library, in the order the sound is defined. The optimised voice must give
// the very same bits.
class ReferenceVoice : public juce::SynthesiserVoice
{
public:
    // The six live values the voice reads for itself, in the parameters' own units.
    struct Controls
    {
        const std::atomic<float>* bright;
        const std::atomic<float>* motion;
        const std::atomic<float>* shimmer;
        const std::atomic<float>* odd;
        const std::atomic<float>* attack;
        const std::atomic<float>* release;
    };

    explicit ReferenceVoice (Controls liveControls);

    // Any record pointing to the six values under the parameters' names, such
    // as the plug-in's, whose type the reference keeps clear of.
    template <typename Record>
    explicit ReferenceVoice (const Record* record)
        : ReferenceVoice (Controls { record->bright, record->motion, record->shimmer, record->odd, record->attack, record->release })
    {
    }

    // Also ends the fade of a note taken over.
    void prepare (double sampleRate);
    // What All Sound Off asks after the note is stopped: nothing taken over sounds on either.
    void endFade();

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // Every sound it is given, on every note and channel; no pitch bend, no controller.
    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

private:
    static constexpr int partialCount = 16;
    using Levels = std::array<float, partialCount>;

    struct Partial
    {
        double phaseLeft = 0.0;
        double phaseRight = 0.0;
        float drift = 0.0f;
        // Brightness and Odd/Even set it; it glides to a new target in even steps.
        float level = 0.0f;
        float target = 0.0f;
        float stepSize = 0.0f;
    };

    struct StereoSample
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    // All a note's partials carry from one sample to the next, with the
    // settings of the block it last rendered. A note taken over fades out
    // from a copy of it.
    struct Note
    {
        juce::Random random;
        double frequency = 440.0;
        std::array<Partial, partialCount> partials {};
        float driftStep = 0.0f;
        double spread = 0.0;
        int glideSteps = 0;

        StereoSample next (double sampleRate);
    };

    static Levels timbre (float bright, float odd);
    void takeOver();
    void aimAt (const Levels& wanted);
    void setEnvelope();
    void playNote (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples);
    void playFade (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples);
    static void addInto (juce::AudioBuffer<float>& outputBuffer, int index, StereoSample sample, float gain);

    Controls controls;
    juce::ADSR envelope;
    Note note;
    float velocityGain = 1.0f;
    // The gain of the last sample rendered: where a fade starts from.
    float lastGain = 0.0f;
    bool firstBlock = false;

    Note fading;
    float fadeFrom = 0.0f;
    int fadeLength = 0;
    int fadeRemaining = 0;
};
} // namespace zel::reference
