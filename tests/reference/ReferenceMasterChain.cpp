#include "tests/reference/ReferenceMasterChain.h"

#include <algorithm>
#include <cmath>

namespace zel::reference
{
namespace
{
// Read at run time, as the plug-in does, so tanh(bias) is libm's and not the compiler's.
volatile float driveBias = 0.3f;

// Below this the space is off: no return, and the reverb empties once its return has faded.
constexpr float spaceFloor = 0.001f;

float returnLevel (float space) { return space > spaceFloor ? 0.6f * space : 0.0f; }
} // namespace

void ReferenceMasterChain::prepare (double sampleRate, float space, float drive, float volumeDecibels)
{
    const auto rampSteps = static_cast<int> (std::floor (sampleRate * 0.02));
    driveGain.reset (rampSteps);
    clearDriveHistory();
    reverb.prepare (sampleRate);
    reverbTunedFor.reset();
    reverbHoldsSound = false;
    wetBuffer.setSize (2, 4096);
    returnGain.reset (rampSteps);
    dcPole = std::exp (-2.0 * juce::MathConstants<double>::pi * 5.0 / sampleRate);
    dcHistory.fill ({});
    outputGain.reset (rampSteps);
    driveGain.setCurrentAndTargetValue (1.0f + 23.0f * drive);
    returnGain.setCurrentAndTargetValue (returnLevel (space));
    outputGain.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (volumeDecibels));
}

void ReferenceMasterChain::silence()
{
    reverb.reset();
    reverbHoldsSound = false;
    clearDriveHistory();
    dcHistory.fill ({});
}

void ReferenceMasterChain::clearDriveHistory()
{
    const double b = static_cast<double> (driveBias);
    for (auto& slot : driveHistory)
        slot = { b, std::log (std::cosh (b)) };
}

void ReferenceMasterChain::emptyReverb()
{
    if (! reverbHoldsSound)
        return;
    reverb.reset();
    reverbHoldsSound = false;
}

void ReferenceMasterChain::applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float space)
{
    const int numChannels = buffer.getNumChannels();
    returnGain.setTargetValue (returnLevel (space));

    // While the return fades out after the space is turned off, the reverb runs on.
    if (! ((space > spaceFloor || returnGain.isSmoothing()) && numOutputs >= 1 && numChannels >= 1))
    {
        emptyReverb();
        return;
    }

    const bool stereo = numOutputs >= 2 && numChannels >= 2;
    if (wetBuffer.getNumSamples() < numSamples)
        wetBuffer.setSize (2, numSamples, false, false, true);
    wetBuffer.copyFrom (0, 0, buffer, 0, 0, numSamples);
    wetBuffer.copyFrom (1, 0, buffer, stereo ? 1 : 0, 0, numSamples);

    // A fading return keeps the settings the reverb last had.
    if (space > spaceFloor && reverbTunedFor != space)
    {
        reverb.setParameters (4.5f * space + 1.5f, 1.15f, 0.41f, 12.0f);
        reverbTunedFor = space;
    }
    reverb.process (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), numSamples);
    reverbHoldsSound = true;

    const float* wetLeft = wetBuffer.getReadPointer (0);
    const float* wetRight = wetBuffer.getReadPointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = returnGain.getNextValue();
        if (stereo)
        {
            buffer.getWritePointer (0)[i] += wetLeft[i] * g;
            buffer.getWritePointer (1)[i] += wetRight[i] * g;
        }
        else
        {
            buffer.getWritePointer (0)[i] += ((wetLeft[i] + wetRight[i]) * 0.5f) * g;
        }
    }

    // Raising the space later starts from silence, not from an old tail.
    if (space <= spaceFloor && ! returnGain.isSmoothing())
        emptyReverb();
}

void ReferenceMasterChain::applyDrive (juce::AudioBuffer<float>& buffer, int numSamples, float drive)
{
    driveGain.setTargetValue (1.0f + 23.0f * drive);
    const double b = static_cast<double> (driveBias);
    const double tb = std::tanh (b);

    // One gain per sample for every channel.
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = driveGain.getNextValue();
        const auto r = static_cast<float> (1.0 / std::tanh (static_cast<double> (g)));

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto& slot = driveHistory[static_cast<size_t> (std::min (c, 1))];
            const double u = static_cast<double> (buffer.getSample (c, i)) * static_cast<double> (g) + b;
            const double f = std::log (std::cosh (u));
            const double uPrev = slot.previousInput;
            const double y = std::abs (u - uPrev) < 1e-6 ? std::tanh ((uPrev + u) * 0.5) : (f - slot.previousAntiderivative) / (u - uPrev);
            buffer.setSample (c, i, r * static_cast<float> (y - tb));
            slot = { u, f };
        }
    }
}

void ReferenceMasterChain::applyDcBlocker (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs)
{
    // The drive's bias bends the two half-waves unequally, which leaves an offset; a 5 Hz high-pass takes it out.
    for (int c = 0; c < std::min ({ numOutputs, buffer.getNumChannels(), 2 }); ++c)
    {
        auto& slot = dcHistory[static_cast<size_t> (c)];
        float* samples = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = static_cast<double> (samples[i]);
            double y = (x - slot.previousInput) + dcPole * slot.previousOutput;
            // A decaying output ends in exact zeros rather than a long denormal tail.
            if (std::abs (y) < 1e-10)
                y = 0.0;
            slot = { x, y };
            samples[i] = static_cast<float> (y);
        }
    }
}

void ReferenceMasterChain::applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float volumeDecibels)
{
    outputGain.setTargetValue (juce::Decibels::decibelsToGain (volumeDecibels));
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = outputGain.getNextValue();
        for (int c = 0; c < std::min (numOutputs, buffer.getNumChannels()); ++c)
            buffer.getWritePointer (c)[i] *= g;
    }
}
} // namespace zel::reference
