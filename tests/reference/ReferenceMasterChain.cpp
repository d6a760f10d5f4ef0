#include "tests/reference/ReferenceMasterChain.h"

#include <algorithm>
#include <cmath>

namespace zel::reference
{
namespace
{
// At or below it the space is off.
constexpr float spaceThreshold = 0.001f;
// Read at run time, so that tanh of it comes from the C library like every other tanh of the drive.
volatile float shaperBias = 0.3f;
// The smallest step between two inputs that the antiderivative's quotient is trusted with.
constexpr double smallestStep = 1e-6;
constexpr double dcCutoffHz = 5.0;
// A dying output of the DC blocker ends in exact zeros rather than a long denormal tail.
constexpr double highPassFloor = 1e-10;

float returnLevel (float space) { return space > spaceThreshold ? 0.6f * space : 0.0f; }
float driveInputGain (float drive) { return 1.0f + 23.0f * drive; }
double bias() { return static_cast<double> (shaperBias); }
} // namespace

void ReferenceMasterChain::prepare (double sampleRate)
{
    // Glides of 20 ms, cut down to whole samples.
    const auto rampSteps = static_cast<int> (std::floor (sampleRate * 0.02));
    for (auto* gain : { &returnGain, &driveGain, &outputGain })
        gain->reset (rampSteps);
    heard = false;

    reverb.prepare (sampleRate);
    highPassPole = std::exp (-2.0 * juce::MathConstants<double>::pi * dcCutoffHz / sampleRate);
    silence();
}

void ReferenceMasterChain::process (juce::AudioBuffer<float>& stretch, int numOutputs, float space, float drive, float volumeDecibels)
{
    const int length = stretch.getNumSamples();
    if (! heard)
    {
        returnGain.setCurrentAndTargetValue (returnLevel (space));
        driveGain.setCurrentAndTargetValue (driveInputGain (drive));
        outputGain.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (volumeDecibels));
        for (int c = 0; c < stretch.getNumChannels() && ! heard; ++c)
            for (int i = 0; i < length && ! heard; ++i)
                heard = stretch.getSample (c, i) != 0.0f;
    }

    applySpace (stretch, length, numOutputs, space);
    applyDrive (stretch, length, drive);
    applyDcBlocker (stretch, length, numOutputs);
    applyVolume (stretch, length, numOutputs, volumeDecibels);
}

void ReferenceMasterChain::silence()
{
    reverb.reset();
    // A silent input puts the shaper at the bias, whatever the gain.
    const double b = bias();
    shaper.fill ({ b, std::log (std::cosh (b)) });
    highPass.fill ({});
}

void ReferenceMasterChain::applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float space)
{
    returnGain.setTargetValue (returnLevel (space));
    const bool on = space > spaceThreshold;
    const int outputs = std::min (numOutputs, buffer.getNumChannels());

    // Off, once its return has faded out, the reverb is kept empty, so that
    // turning the space on again starts from silence rather than an old tail.
    if (outputs < 1 || (! on && ! returnGain.isSmoothing()))
    {
        reverb.reset();
        return;
    }

    // A mono output gives the reverb its one channel on both sides.
    const float* dryLeft = buffer.getReadPointer (0);
    const float* dryRight = buffer.getReadPointer (outputs > 1 ? 1 : 0);
    wetLeft.assign (dryLeft, dryLeft + numSamples);
    wetRight.assign (dryRight, dryRight + numSamples);

    // While the return fades out, the reverb plays on as it was last set.
    if (on)
        reverb.setParameters (4.5f * space + 1.5f, 1.15f, 0.41f, 12.0f);
    reverb.process (wetLeft.data(), wetRight.data(), numSamples);

    // Added to the dry sound, which keeps its level; a mono output hears the mean of the two sides.
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = returnGain.getNextValue();
        const auto at = static_cast<std::size_t> (i);
        if (outputs > 1)
        {
            buffer.getWritePointer (0)[i] += wetLeft[at] * gain;
            buffer.getWritePointer (1)[i] += wetRight[at] * gain;
        }
        else
        {
            buffer.getWritePointer (0)[i] += ((wetLeft[at] + wetRight[at]) * 0.5f) * gain;
        }
    }

    if (! on && ! returnGain.isSmoothing())
        reverb.reset();
}

void ReferenceMasterChain::applyDrive (juce::AudioBuffer<float>& buffer, int numSamples, float drive)
{
    driveGain.setTargetValue (driveInputGain (drive));
    // One gain per sample, the same for every channel.
    std::vector<double> gains (static_cast<std::size_t> (numSamples));
    for (auto& gain : gains)
        gain = static_cast<double> (driveGain.getNextValue());

    const double b = bias();
    // What the bias alone gives, taken off so that silence stays silent.
    const double offset = std::tanh (b);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // Channels past the second share the second's memory.
        auto& memory = shaper[static_cast<std::size_t> (std::min (c, 1))];
        float* samples = buffer.getWritePointer (c);
        for (std::size_t i = 0; i < gains.size(); ++i)
        {
            const double u = static_cast<double> (samples[i]) * gains[i] + b;
            const double lnCosh = std::log (std::cosh (u));
            const double step = u - memory.input;
            // The mean of tanh over the step from the last input: the slope of its
            // antiderivative ln cosh, or for a step too small to divide by, tanh halfway.
            const double mean = std::abs (step) < smallestStep ? std::tanh ((memory.input + u) * 0.5) : (lnCosh - memory.lnCosh) / step;
            // Over tanh(g): without the bias, an input of 1 would come out at 1 at every gain.
            const auto makeUp = static_cast<float> (1.0 / std::tanh (gains[i]));
            samples[i] = makeUp * static_cast<float> (mean - offset);
            memory = { u, lnCosh };
        }
    }
}

// The bias bends the two half-waves unequally, which leaves an offset; a
// one-pole high-pass at 5 Hz takes it out of each output channel.
void ReferenceMasterChain::applyDcBlocker (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs)
{
    const int channels = std::min ({ numOutputs, buffer.getNumChannels(), static_cast<int> (highPass.size()) });
    for (int c = 0; c < channels; ++c)
    {
        auto& memory = highPass[static_cast<std::size_t> (c)];
        float* samples = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = static_cast<double> (samples[i]);
            double y = x - memory.input + highPassPole * memory.output;
            if (std::abs (y) < highPassFloor)
                y = 0.0;
            memory = { x, y };
            samples[i] = static_cast<float> (y);
        }
    }
}

void ReferenceMasterChain::applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float volumeDecibels)
{
    outputGain.setTargetValue (juce::Decibels::decibelsToGain (volumeDecibels));
    const int channels = std::min (numOutputs, buffer.getNumChannels());
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = outputGain.getNextValue();
        for (int c = 0; c < channels; ++c)
            buffer.getWritePointer (c)[i] *= gain;
    }
}
} // namespace zel::reference
