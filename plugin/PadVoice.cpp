#include "plugin/PadVoice.h"

#include "plugin/PadSound.h"

#include <cmath>

namespace
{
// The voice's recipe.
constexpr float decaySeconds = 0.1f;
constexpr float sustainLevel = 1.0f;
constexpr double partialLimitRatio = 0.45; // partials above this fraction of the rate stay silent
constexpr float velocityDepth = 0.7f; // level = velocity × depth + floor
constexpr float velocityFloor = 0.3f;
constexpr juce::int64 noteSeedFactor = 15485863; // the note's seed is its number times this prime
constexpr float brightnessDepth = 0.6f; // each partial's rolloff base = bright × depth + floor
constexpr float brightnessFloor = 0.4f;
constexpr float driftStepPerMotion = 6e-05f;
constexpr float evenWeightAtZeroOdd = 0.4f;
constexpr double shimmerSpread = 0.0015; // detune per partial at full shimmer...
constexpr double detuneShare = 0.25; // ...of which each side takes this share
constexpr float voiceGain = 0.35f;
constexpr double glideSeconds = 0.02; // Brightness and Odd/Even reach the partials over this time
constexpr double stealFadeSeconds = 0.005;
} // namespace

PadVoice::PadVoice (const VoiceParams* voiceParams, zel::PartialBank::InstructionSet instructionSet)
    : params (voiceParams), partials (instructionSet), fading (instructionSet)
{
}

void PadVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);
    envelope.setSampleRate (sampleRate);
    glideSteps = static_cast<int> (std::floor (glideSeconds * sampleRate));
    fadeLength = static_cast<int> (std::floor (stealFadeSeconds * sampleRate));
    fadeDone = fadeLength;
}

bool PadVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<PadSound*> (sound) != nullptr;
}

void PadVoice::applyEnvelopeParameters()
{
    envelope.setParameters ({ params->attack->load(), decaySeconds, sustainLevel, params->release->load() });
}

void PadVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    level = velocity * velocityDepth + velocityFloor;
    frequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);

    // The seed depends on the note number alone, so a note always starts the same way.
    partials.start (static_cast<juce::int64> (midiNoteNumber) * noteSeedFactor);
    lastGain = 0.0f;
    noteStarting = true;

    applyEnvelopeParameters();
    envelope.noteOn();
}

void PadVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        envelope.noteOff();
        return;
    }

    // The synthesiser cuts a note this way when it gives the voice to another:
    // the old note plays on from where it is, its level held, fading to nothing.
    if (envelope.isActive() && ! juce::exactlyEqual (lastGain, 0.0f) && fadeLength > 0)
    {
        fading = partials;
        fadeGain = lastGain;
        fadeDone = 0;
    }

    envelope.reset();
    clearCurrentNote();
}

// Everything about a partial except its drift and phase holds for a whole
// block; worked out with the same operations in the same order, and only again
// when a control, the note or the rate has changed since.
void PadVoice::updateBlock (const Controls& controls, int steps)
{
    const double sampleRate = getSampleRate();
    if (controls == blockControls && juce::exactlyEqual (frequency, blockFrequency) && juce::exactlyEqual (sampleRate, blockRate))
    {
        if (steps == 0)
            partials.finishGlide();
        return;
    }
    blockControls = controls;
    blockFrequency = frequency;
    blockRate = sampleRate;

    const auto [bright, motion, shimmer, odd] = controls;
    const double limit = partialLimitRatio * sampleRate;
    const float base = bright * brightnessDepth + brightnessFloor;
    const float weightOdd = (1.0f - odd) + odd;
    const float weightEven = evenWeightAtZeroOdd * (1.0f - odd) + odd;
    const double spread = static_cast<double> (shimmer) * shimmerSpread;

    zel::PartialBank::Block block;
    block.step = driftStepPerMotion * motion;
    for (int k = 1; k <= maxPartials; ++k)
    {
        const double fk = frequency * k;
        if (fk > limit)
            break;

        const auto p = static_cast<size_t> (k - 1);
        const auto partial = static_cast<float> (k - 1);
        const float rolloff = std::pow (base, partial);
        const float weight = (k % 2 == 1) ? weightOdd : weightEven;
        const double detune = ((k * spread) * detuneShare) + 1.0;
        block.gain[p] = (rolloff / (partial * 0.5f + 1.0f)) * weight;
        block.incrementL[p] = (fk / detune) / sampleRate;
        block.incrementR[p] = (fk * detune) / sampleRate;
        block.active = k;
    }
    partials.setBlock (block, steps);
}

void PadVoice::addProducts (float* destination, const float* sums, const float* gains, int count)
{
    for (int i = 0; i < count; ++i)
        destination[i] += sums[i] * gains[i];
}

void PadVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    // A host may hand over a buffer without channels; the note still runs its course.
    const int numChannels = outputBuffer.getNumChannels();
    float* left = numChannels > 0 ? outputBuffer.getWritePointer (0) + startSample : nullptr;
    float* right = numChannels > 1 ? outputBuffer.getWritePointer (1) + startSample : nullptr;

    if (envelope.isActive())
    {
        renderNote (left, right, numSamples);
        if (! envelope.isActive())
            clearCurrentNote();
    }
    if (fadeDone < fadeLength)
        renderFade (left, right, numSamples);
}

void PadVoice::renderNote (float* left, float* right, int numSamples)
{
    // Re-applied every call so Attack and Release reach sounding notes; this also
    // sets the release slope from the full release time.
    applyEnvelopeParameters();

    // Brightness and Odd/Even glide into a sounding note; a new one starts at their values.
    updateBlock ({ params->bright->load(), params->motion->load(), params->shimmer->load(), params->odd->load() },
                 noteStarting ? 0 : glideSteps);
    noteStarting = false;

    std::array<float, zel::PartialBank::maxChunk> sumLeft;
    std::array<float, zel::PartialBank::maxChunk> sumRight;

    for (int done = 0; done < numSamples;)
    {
        const int count = juce::jmin (numSamples - done, zel::PartialBank::maxChunk);
        partials.render (sumLeft.data(), sumRight.data(), count);

        // The envelope's steps first, then plain loops the compiler can vectorise.
        std::array<float, zel::PartialBank::maxChunk> gains;
        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
            gains[i] = envelope.getNextSample() * level * voiceGain;
        lastGain = gains[static_cast<size_t> (count - 1)];
        if (left != nullptr)
            addProducts (left + done, sumLeft.data(), gains.data(), count);
        if (right != nullptr)
            addProducts (right + done, sumRight.data(), gains.data(), count);
        done += count;
    }
}

void PadVoice::renderFade (float* left, float* right, int numSamples)
{
    std::array<float, zel::PartialBank::maxChunk> sumLeft;
    std::array<float, zel::PartialBank::maxChunk> sumRight;

    const int length = juce::jmin (numSamples, fadeLength - fadeDone);
    for (int done = 0; done < length;)
    {
        const int count = juce::jmin (length - done, zel::PartialBank::maxChunk);
        fading.render (sumLeft.data(), sumRight.data(), count);

        std::array<float, zel::PartialBank::maxChunk> gains;
        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
            gains[i] = fadeGain * (static_cast<float> (fadeLength - fadeDone - static_cast<int> (i)) / static_cast<float> (fadeLength));
        if (left != nullptr)
            addProducts (left + done, sumLeft.data(), gains.data(), count);
        if (right != nullptr)
            addProducts (right + done, sumRight.data(), gains.data(), count);
        done += count;
        fadeDone += count;
    }
}
