#include "plugin/PadVoice.h"

#include "plugin/PadSound.h"

#include <cmath>

namespace
{
constexpr float decaySeconds = 0.1f;
constexpr float sustainLevel = 1.0f;
constexpr double partialLimitRatio = 0.45;
} // namespace

PadVoice::PadVoice (const VoiceParams* voiceParams) : params (voiceParams) {}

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
    level = velocity * 0.7f + 0.3f;
    frequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);

    // The seed depends on the note number alone, so a note always starts the same way.
    random.setSeed (static_cast<juce::int64> (midiNoteNumber) * 15485863);
    std::array<double, maxPartials> phaseL;
    std::array<double, maxPartials> phaseR;
    std::array<float, maxPartials> drift;
    for (size_t k = 0; k < maxPartials; ++k)
    {
        phaseL[k] = random.nextDouble();
        phaseR[k] = random.nextDouble();
        drift[k] = random.nextFloat();
    }
    partials.start (phaseL, phaseR, drift);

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

void PadVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (! envelope.isActive())
        return;

    // Re-applied every call so Attack and Release reach sounding notes; this also
    // sets the release slope from the full release time.
    applyEnvelopeParameters();

    const float bright = params->bright->load();
    const float motion = params->motion->load();
    const float shimmer = params->shimmer->load();
    const float odd = params->odd->load();

    const double sampleRate = getSampleRate();
    const double limit = partialLimitRatio * sampleRate;
    const float base = bright * 0.6f + 0.4f;
    const float step = 6e-05f * motion;
    const float weightOdd = (1.0f - odd) + odd;
    const float weightEven = 0.4f * (1.0f - odd) + odd;
    const double spread = static_cast<double> (shimmer) * 0.0015;

    // Everything about a partial except its drift and phase holds for the whole
    // block; worked out once here with the same operations in the same order.
    zel::PartialBank::Block block;
    block.step = step;
    for (int k = 1; k <= maxPartials; ++k)
    {
        const double fk = frequency * k;
        if (fk > limit)
            break;

        const auto p = static_cast<size_t> (k - 1);
        const auto partial = static_cast<float> (k - 1);
        const float rolloff = std::pow (base, partial);
        const float weight = (k % 2 == 1) ? weightOdd : weightEven;
        const double detune = ((k * spread) * 0.25) + 1.0;
        block.gain[p] = (rolloff / (partial * 0.5f + 1.0f)) * weight;
        block.incrementL[p] = (fk / detune) / sampleRate;
        block.incrementR[p] = (fk * detune) / sampleRate;
        block.active = k;
    }

    // A host may hand over a buffer without channels; the note still runs its course.
    const int numChannels = outputBuffer.getNumChannels();
    float* left = numChannels > 0 ? outputBuffer.getWritePointer (0) : nullptr;
    float* right = numChannels > 1 ? outputBuffer.getWritePointer (1) : nullptr;

    std::int64_t seed = random.getSeed();
    std::array<float, zel::PartialBank::maxChunk> sumLeft;
    std::array<float, zel::PartialBank::maxChunk> sumRight;

    for (int done = 0; done < numSamples;)
    {
        const int count = juce::jmin (numSamples - done, zel::PartialBank::maxChunk);
        partials.render (block, seed, sumLeft.data(), sumRight.data(), count);

        for (int i = 0; i < count; ++i)
        {
            const float env = envelope.getNextSample();
            const float gain = env * level * 0.35f;
            const auto at = static_cast<size_t> (i);
            if (left != nullptr)
                left[startSample + done + i] += sumLeft[at] * gain;
            if (right != nullptr)
                right[startSample + done + i] += sumRight[at] * gain;
        }
        done += count;
    }
    random.setSeed (seed);

    if (! envelope.isActive())
        clearCurrentNote();
}
