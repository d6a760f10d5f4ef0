#include "tests/reference/ReferenceVoice.h"

#include "plugin/PadSound.h"

#include <algorithm>
#include <cmath>

namespace zel::reference
{
ReferenceVoice::ReferenceVoice (const VoiceParams* voiceParams) : params (voiceParams) {}

void ReferenceVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);
    envelope.setSampleRate (sampleRate);
    dropFade();
}

void ReferenceVoice::dropFade() { fadeSamplesLeft = 0; }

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
    tone.frequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);
    tone.random.setSeed (static_cast<juce::int64> (midiNoteNumber) * 15485863);
    for (size_t k = 0; k < maxPartials; ++k)
    {
        tone.phaseL[k] = tone.random.nextDouble();
        tone.phaseR[k] = tone.random.nextDouble();
        tone.drift[k] = tone.random.nextFloat();
    }
    noteJustStarted = true;
    lastEnvelope = 0.0f;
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
    // The synthesiser takes a sounding voice over this way; cutting it dead would click.
    if (envelope.isActive())
        startFade();
    envelope.reset();
    clearCurrentNote();
}

void ReferenceVoice::startFade()
{
    const float height = lastEnvelope * level * 0.35f;
    const auto length = static_cast<int> (std::floor (0.005 * getSampleRate()));
    if (height == 0.0f || length <= 0)
        return;

    fadingTone = tone;
    fadeHeight = height;
    fadeLength = length;
    fadeSamplesLeft = length;
}

ReferenceVoice::Weights ReferenceVoice::partialWeights (float bright, float odd)
{
    const float base = bright * 0.6f + 0.4f;
    const float weightOdd = (1.0f - odd) + odd;
    const float weightEven = 0.4f * (1.0f - odd) + odd;

    Weights weights {};
    for (int k = 1; k <= maxPartials; ++k)
    {
        const float rolloff = std::pow (base, static_cast<float> (k - 1));
        const float weight = (k % 2 == 1) ? weightOdd : weightEven;
        weights[static_cast<size_t> (k - 1)] = (rolloff / (static_cast<float> (k - 1) * 0.5f + 1.0f)) * weight;
    }
    return weights;
}

void ReferenceVoice::followWeights (const Weights& wanted)
{
    // A note starts at its levels; only later moves of bright and odd glide.
    if (noteJustStarted)
    {
        noteJustStarted = false;
        tone.weight = wanted;
        tone.weightTarget = wanted;
        tone.weightStep.fill (0.0f);
        tone.weightStepsLeft = 0;
        return;
    }

    const double limit = 0.45 * getSampleRate();
    bool moved = false;
    for (int k = 1; k <= maxPartials; ++k)
    {
        if (tone.frequency * k > limit)
            break;
        const auto index = static_cast<size_t> (k - 1);
        if (wanted[index] != tone.weightTarget[index])
            moved = true;
    }
    if (! moved)
        return;

    const auto rampSteps = static_cast<int> (std::floor (0.02 * getSampleRate()));
    tone.weightTarget = wanted;
    if (rampSteps <= 0)
    {
        tone.weight = wanted;
        tone.weightStepsLeft = 0;
        return;
    }
    for (size_t k = 0; k < maxPartials; ++k)
        tone.weightStep[k] = (tone.weightTarget[k] - tone.weight[k]) / static_cast<float> (rampSteps);
    tone.weightStepsLeft = rampSteps;
}

std::pair<float, float> ReferenceVoice::nextSample (Tone& sound) const
{
    if (sound.weightStepsLeft > 0)
    {
        --sound.weightStepsLeft;
        for (size_t k = 0; k < maxPartials; ++k)
            sound.weight[k] = sound.weightStepsLeft > 0 ? sound.weight[k] + sound.weightStep[k] : sound.weightTarget[k];
    }

    const double limit = 0.45 * getSampleRate();
    float left = 0.0f;
    float right = 0.0f;

    for (int k = 1; k <= maxPartials; ++k)
    {
        const auto index = static_cast<size_t> (k - 1);
        const double fk = sound.frequency * k;
        if (fk > limit)
            break;

        const float r = sound.random.nextFloat();
        sound.drift[index] = juce::jlimit (0.0f, 1.0f, sound.drift[index] + (2.0f * r - 1.0f) * sound.driftStep);

        const float amp = (sound.drift[index] * 0.65f + 0.35f) * sound.weight[index];

        const double d = ((k * sound.spread) * 0.25) + 1.0;
        sound.phaseL[index] += (fk / d) / getSampleRate();
        sound.phaseR[index] += (fk * d) / getSampleRate();
        if (sound.phaseL[index] >= 1.0)
            sound.phaseL[index] -= 1.0;
        if (sound.phaseR[index] >= 1.0)
            sound.phaseR[index] -= 1.0;

        left += amp * static_cast<float> (std::sin (sound.phaseL[index] * 6.28318530718));
        right += amp * static_cast<float> (std::sin (sound.phaseR[index] * 6.28318530718));
    }
    return { left, right };
}

void ReferenceVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (envelope.isActive())
        renderNote (outputBuffer, startSample, numSamples);
    // Added over the new note's samples, whether or not that note still sounds.
    if (fadeSamplesLeft > 0)
        renderFade (outputBuffer, startSample, numSamples);
}

void ReferenceVoice::renderNote (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    applyEnvelopeParameters();

    const float bright = params->bright->load();
    const float motion = params->motion->load();
    const float shimmer = params->shimmer->load();
    const float odd = params->odd->load();

    tone.driftStep = 6e-05f * motion;
    tone.spread = static_cast<double> (shimmer) * 0.0015;
    followWeights (partialWeights (bright, odd));

    for (int i = 0; i < numSamples; ++i)
    {
        const auto [left, right] = nextSample (tone);
        lastEnvelope = envelope.getNextSample();
        const float gain = lastEnvelope * level * 0.35f;
        outputBuffer.addSample (0, startSample + i, left * gain);
        if (outputBuffer.getNumChannels() > 1)
            outputBuffer.addSample (1, startSample + i, right * gain);
    }

    if (! envelope.isActive())
        clearCurrentNote();
}

void ReferenceVoice::renderFade (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    const int count = std::min (numSamples, fadeSamplesLeft);
    for (int i = 0; i < count; ++i)
    {
        const auto [left, right] = nextSample (fadingTone);
        const float gain = fadeHeight * (static_cast<float> (fadeSamplesLeft) / static_cast<float> (fadeLength));
        outputBuffer.addSample (0, startSample + i, left * gain);
        if (outputBuffer.getNumChannels() > 1)
            outputBuffer.addSample (1, startSample + i, right * gain);
        --fadeSamplesLeft;
    }
}
} // namespace zel::reference
