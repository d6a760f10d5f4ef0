#include "tests/reference/ReferenceVoice.h"

#include "plugin/PadSound.h"

#include <cmath>

namespace zel::reference
{
ReferenceVoice::ReferenceVoice (const VoiceParams* voiceParams) : params (voiceParams) {}

void ReferenceVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);
    envelope.setSampleRate (sampleRate);
}

bool ReferenceVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<PadSound*> (sound) != nullptr;
}

void ReferenceVoice::applyEnvelopeParameters()
{
    envelope.setParameters ({ params->attack->load(), 0.1f, 1.0f, params->release->load() });
}

void ReferenceVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    level = velocity * 0.7f + 0.3f;
    frequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);
    random.setSeed (static_cast<juce::int64> (midiNoteNumber) * 15485863);
    for (size_t k = 0; k < maxPartials; ++k)
    {
        phaseL[k] = random.nextDouble();
        phaseR[k] = random.nextDouble();
        drift[k] = random.nextFloat();
    }
    applyEnvelopeParameters();
    envelope.noteOn();
}

void ReferenceVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        envelope.noteOff();
        return;
    }
    envelope.reset();
    clearCurrentNote();
}

void ReferenceVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (! envelope.isActive())
        return;

    applyEnvelopeParameters();

    const float bright = params->bright->load();
    const float motion = params->motion->load();
    const float shimmer = params->shimmer->load();
    const float odd = params->odd->load();

    const double limit = 0.45 * getSampleRate();
    const float base = bright * 0.6f + 0.4f;
    const float step = 6e-05f * motion;
    const float weightOdd = (1.0f - odd) + odd;
    const float weightEven = 0.4f * (1.0f - odd) + odd;
    const double spread = static_cast<double> (shimmer) * 0.0015;

    for (int i = 0; i < numSamples; ++i)
    {
        float left = 0.0f;
        float right = 0.0f;

        for (int k = 1; k <= maxPartials; ++k)
        {
            const auto index = static_cast<size_t> (k - 1);
            const double fk = frequency * k;
            if (fk > limit)
                break;

            const float r = random.nextFloat();
            drift[index] = juce::jlimit (0.0f, 1.0f, drift[index] + (2.0f * r - 1.0f) * step);

            const float rolloff = std::pow (base, static_cast<float> (k - 1));
            const float weight = (k % 2 == 1) ? weightOdd : weightEven;
            const float amp = (drift[index] * 0.65f + 0.35f)
                * ((rolloff / (static_cast<float> (k - 1) * 0.5f + 1.0f)) * weight);

            const double d = ((k * spread) * 0.25) + 1.0;
            phaseL[index] += (fk / d) / getSampleRate();
            phaseR[index] += (fk * d) / getSampleRate();
            if (phaseL[index] >= 1.0)
                phaseL[index] -= 1.0;
            if (phaseR[index] >= 1.0)
                phaseR[index] -= 1.0;

            left += amp * static_cast<float> (std::sin (phaseL[index] * 6.28318530718));
            right += amp * static_cast<float> (std::sin (phaseR[index] * 6.28318530718));
        }

        const float gain = envelope.getNextSample() * level * 0.35f;
        outputBuffer.addSample (0, startSample + i, left * gain);
        if (outputBuffer.getNumChannels() > 1)
            outputBuffer.addSample (1, startSample + i, right * gain);
    }

    if (! envelope.isActive())
        clearCurrentNote();
}
} // namespace zel::reference
