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
} // namespace

PadVoice::PadVoice (const VoiceParams* voiceParams, zel::PartialBank::InstructionSet instructionSet)
    : params (voiceParams), partials (instructionSet)
{
}

void PadVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);
    envelope.setSampleRate (sampleRate);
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

    envelope.reset();
    clearCurrentNote();
}

// Everything about a partial except its drift and phase holds for a whole
// block; worked out with the same operations in the same order, and only again
// when a control, the note or the rate has changed since.
void PadVoice::updateBlock (const Controls& controls)
{
    const double sampleRate = getSampleRate();
    if (controls == blockControls && juce::exactlyEqual (frequency, blockFrequency) && juce::exactlyEqual (sampleRate, blockRate))
        return;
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
    partials.setBlock (block);
}

void PadVoice::addProducts (float* destination, const float* sums, const float* gains, int count)
{
    for (int i = 0; i < count; ++i)
        destination[i] += sums[i] * gains[i];
}

void PadVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (! envelope.isActive())
        return;

    // Re-applied every call so Attack and Release reach sounding notes; this also
    // sets the release slope from the full release time.
    applyEnvelopeParameters();

    updateBlock ({ params->bright->load(), params->motion->load(), params->shimmer->load(), params->odd->load() });

    // A host may hand over a buffer without channels; the note still runs its course.
    const int numChannels = outputBuffer.getNumChannels();
    float* left = numChannels > 0 ? outputBuffer.getWritePointer (0) : nullptr;
    float* right = numChannels > 1 ? outputBuffer.getWritePointer (1) : nullptr;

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
        if (left != nullptr)
            addProducts (left + startSample + done, sumLeft.data(), gains.data(), count);
        if (right != nullptr)
            addProducts (right + startSample + done, sumRight.data(), gains.data(), count);
        done += count;
    }

    if (! envelope.isActive())
        clearCurrentNote();
}
