#include "plugin/PadVoice.h"

#include "plugin/PadSound.h"

#include <cmath>

namespace
{
// Deliberately not the full-precision 2π: the instrument's sound is defined with this constant.
constexpr double twoPi = 6.28318530718;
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
    for (int k = 0; k < maxPartials; ++k)
    {
        const auto index = static_cast<size_t> (k);
        phaseL[index] = random.nextDouble();
        phaseR[index] = random.nextDouble();
        drift[index] = random.nextFloat();
    }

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
    // block; worked out once here, with the same operations in the same order as
    // per sample, it gives the same bits for a fraction of the cost.
    std::array<float, maxPartials> partialGain;
    std::array<double, maxPartials> incrementL;
    std::array<double, maxPartials> incrementR;
    size_t numPartials = 0;
    for (int k = 1; k <= maxPartials; ++k)
    {
        const double fk = frequency * k;
        if (fk > limit)
            break;

        const auto partial = static_cast<float> (k - 1);
        const float rolloff = std::pow (base, partial);
        const float weight = (k % 2 == 1) ? weightOdd : weightEven;
        const double detune = ((k * spread) * 0.25) + 1.0;
        partialGain[numPartials] = (rolloff / (partial * 0.5f + 1.0f)) * weight;
        incrementL[numPartials] = (fk / detune) / sampleRate;
        incrementR[numPartials] = (fk * detune) / sampleRate;
        ++numPartials;
    }

    // A host may hand over a buffer without channels; the note still runs its course.
    const int numChannels = outputBuffer.getNumChannels();
    float* left = numChannels > 0 ? outputBuffer.getWritePointer (0) : nullptr;
    float* right = numChannels > 1 ? outputBuffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        float sumLeft = 0.0f;
        float sumRight = 0.0f;

        for (size_t p = 0; p < numPartials; ++p)
        {
            const float r = random.nextFloat();
            drift[p] = juce::jlimit (0.0f, 1.0f, drift[p] + (2.0f * r - 1.0f) * step);
            const float amp = (drift[p] * 0.65f + 0.35f) * partialGain[p];

            phaseL[p] += incrementL[p];
            phaseR[p] += incrementR[p];
            if (phaseL[p] >= 1.0)
                phaseL[p] -= 1.0;
            if (phaseR[p] >= 1.0)
                phaseR[p] -= 1.0;

            sumLeft += amp * static_cast<float> (std::sin (phaseL[p] * twoPi));
            sumRight += amp * static_cast<float> (std::sin (phaseR[p] * twoPi));
        }

        const float env = envelope.getNextSample();
        const float gain = env * level * 0.35f;
        if (left != nullptr)
            left[startSample + i] += sumLeft * gain;
        if (right != nullptr)
            right[startSample + i] += sumRight * gain;
    }

    if (! envelope.isActive())
        clearCurrentNote();
}
