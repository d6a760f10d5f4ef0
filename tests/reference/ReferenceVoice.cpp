#include "tests/reference/ReferenceVoice.h"

#include <algorithm>
#include <cmath>

namespace zel::reference
{
namespace
{
int wholeSamples (double seconds, double sampleRate) { return static_cast<int> (std::floor (seconds * sampleRate)); }

// Partials above it are not rendered.
double partialLimit (double sampleRate) { return 0.45 * sampleRate; }
} // namespace

ReferenceVoice::ReferenceVoice (Controls liveControls) : controls (liveControls) {}

void ReferenceVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);
    envelope.setSampleRate (sampleRate);
    endFade();
}

void ReferenceVoice::endFade() { fadeRemaining = 0; }

bool ReferenceVoice::canPlaySound (juce::SynthesiserSound* sound) { return sound != nullptr; }

void ReferenceVoice::setEnvelope() { envelope.setParameters ({ controls.attack->load(), 0.1f, 1.0f, controls.release->load() }); }

void ReferenceVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    setEnvelope();
    envelope.noteOn();
    lastGain = 0.0f;
    firstBlock = true;

    velocityGain = velocity * 0.7f + 0.3f;
    note.frequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);
    note.random.setSeed (static_cast<juce::int64> (midiNoteNumber) * 15485863);
    for (auto& partial : note.partials)
    {
        partial.phaseLeft = note.random.nextDouble();
        partial.phaseRight = note.random.nextDouble();
        partial.drift = note.random.nextFloat();
    }
}

ReferenceVoice::Levels ReferenceVoice::timbre (float bright, float odd)
{
    const float base = bright * 0.6f + 0.4f;
    const float oddWeight = (1.0f - odd) + odd;
    const float evenWeight = 0.4f * (1.0f - odd) + odd;

    Levels levels {};
    for (int k = 1; k <= partialCount; ++k)
    {
        const float tilt = std::pow (base, static_cast<float> (k - 1));
        const float fall = static_cast<float> (k - 1) * 0.5f + 1.0f;
        levels[static_cast<std::size_t> (k - 1)] = (tilt / fall) * (k % 2 == 1 ? oddWeight : evenWeight);
    }
    return levels;
}

// A note starts at the levels of its first block. Later, a change that a
// sounding partial would hear sends every partial gliding to its new level
// over 20 ms, from wherever it stands.
void ReferenceVoice::aimAt (const Levels& wanted)
{
    auto& partials = note.partials;
    if (firstBlock)
    {
        firstBlock = false;
        for (std::size_t i = 0; i < partials.size(); ++i)
            partials[i].level = partials[i].target = wanted[i];
        note.glideSteps = 0;
        return;
    }

    const double limit = partialLimit (getSampleRate());
    bool heard = false;
    for (std::size_t i = 0; i < partials.size() && note.frequency * static_cast<double> (i + 1) <= limit; ++i)
        heard = heard || wanted[i] != partials[i].target;
    if (! heard)
        return;

    const int steps = wholeSamples (0.02, getSampleRate());
    for (std::size_t i = 0; i < partials.size(); ++i)
    {
        partials[i].target = wanted[i];
        if (steps > 0)
            partials[i].stepSize = (wanted[i] - partials[i].level) / static_cast<float> (steps);
        else
            partials[i].level = wanted[i];
    }
    note.glideSteps = std::max (steps, 0);
}

ReferenceVoice::StereoSample ReferenceVoice::Note::next (double sampleRate)
{
    // The glide's last step lands on the target exactly.
    if (glideSteps > 0)
    {
        --glideSteps;
        for (auto& partial : partials)
            partial.level = glideSteps > 0 ? partial.level + partial.stepSize : partial.target;
    }

    const double limit = partialLimit (sampleRate);
    StereoSample sum;
    for (int k = 1; k <= partialCount; ++k)
    {
        // Above the limit, this partial and all higher ones rest: no draw, no step.
        const double fk = frequency * k;
        if (fk > limit)
            break;
        auto& partial = partials[static_cast<std::size_t> (k - 1)];

        const float r = random.nextFloat();
        partial.drift = juce::jlimit (0.0f, 1.0f, partial.drift + (2.0f * r - 1.0f) * driftStep);
        const float amplitude = (partial.drift * 0.65f + 0.35f) * partial.level;

        // Left a little flat, right a little sharp, more so up the series.
        const double detune = ((k * spread) * 0.25) + 1.0;
        partial.phaseLeft += (fk / detune) / sampleRate;
        partial.phaseRight += (fk * detune) / sampleRate;
        if (partial.phaseLeft >= 1.0)
            partial.phaseLeft -= 1.0;
        if (partial.phaseRight >= 1.0)
            partial.phaseRight -= 1.0;

        // Not the full-precision 2 pi: the sound is defined with this constant.
        sum.left += amplitude * static_cast<float> (std::sin (partial.phaseLeft * 6.28318530718));
        sum.right += amplitude * static_cast<float> (std::sin (partial.phaseRight * 6.28318530718));
    }
    return sum;
}

void ReferenceVoice::addInto (juce::AudioBuffer<float>& outputBuffer, int index, StereoSample sample, float gain)
{
    outputBuffer.addSample (0, index, sample.left * gain);
    if (outputBuffer.getNumChannels() > 1)
        outputBuffer.addSample (1, index, sample.right * gain);
}

void ReferenceVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
        envelope.noteOff();
    else
        takeOver();
}

// Stopping dead would click, so the old note plays on under a short fade
// (5 ms) from the gain it had reached. A note that never sounded leaves any
// earlier fade running.
void ReferenceVoice::takeOver()
{
    const int length = wholeSamples (0.005, getSampleRate());
    if (envelope.isActive() && lastGain != 0.0f && length > 0)
    {
        fading = note;
        fadeFrom = lastGain;
        fadeLength = length;
        fadeRemaining = length;
    }
    envelope.reset();
    clearCurrentNote();
}

void ReferenceVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (envelope.isActive())
        playNote (outputBuffer, startSample, numSamples);
    // Under the new note, whether or not it still sounds.
    if (fadeRemaining > 0)
        playFade (outputBuffer, startSample, numSamples);
}

void ReferenceVoice::playNote (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    setEnvelope();
    const float bright = controls.bright->load();
    const float motion = controls.motion->load();
    const float shimmer = controls.shimmer->load();
    const float odd = controls.odd->load();

    note.driftStep = 6e-05f * motion;
    note.spread = static_cast<double> (shimmer) * 0.0015;
    aimAt (timbre (bright, odd));

    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = note.next (getSampleRate());
        lastGain = envelope.getNextSample() * velocityGain * 0.35f;
        addInto (outputBuffer, startSample + i, sample, lastGain);
    }

    if (! envelope.isActive())
        clearCurrentNote();
}

// A straight line from the taken-over note's last gain down towards 0.
void ReferenceVoice::playFade (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    for (int i = 0; i < numSamples && fadeRemaining > 0; ++i)
    {
        const float share = static_cast<float> (fadeRemaining) / static_cast<float> (fadeLength);
        addInto (outputBuffer, startSample + i, fading.next (getSampleRate()), fadeFrom * share);
        --fadeRemaining;
    }
}
} // namespace zel::reference
