#include "tests/reference/ReferenceMasterChain.h"

#include <cmath>

namespace zel::reference
{
namespace
{
// Read at run time, as the plug-in does, so tanh(bias) is libm's and not the compiler's.
volatile float driveBias = 0.3f;
} // namespace

void ReferenceMasterChain::prepare (double sampleRate, float drive, float volumeDecibels)
{
    const auto rampSteps = static_cast<int> (std::floor (sampleRate * 0.02));
    driveGain.reset (rampSteps);
    clearDriveHistory();
    reverb.prepare (sampleRate);
    wetBuffer.setSize (2, 4096);
    outputGain.reset (rampSteps);
    driveGain.setCurrentAndTargetValue (1.0f + 23.0f * drive);
    outputGain.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (volumeDecibels));
}

void ReferenceMasterChain::silence()
{
    reverb.reset();
    clearDriveHistory();
}

void ReferenceMasterChain::clearDriveHistory()
{
    const double b = static_cast<double> (driveBias);
    for (auto& slot : driveHistory)
        slot = { b, std::log (std::cosh (b)) };
}

void ReferenceMasterChain::applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float space)
{
    if (! (space > 0.001f) || numOutputs < 2)
        return;

    if (wetBuffer.getNumSamples() < numSamples)
        wetBuffer.setSize (2, numSamples, false, false, true);
    wetBuffer.copyFrom (0, 0, buffer, 0, 0, numSamples);
    wetBuffer.copyFrom (1, 0, buffer, 1, 0, numSamples);
    reverb.setParameters (4.5f * space + 1.5f, 1.15f, 0.41f, 12.0f);
    reverb.process (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), numSamples);
    buffer.addFrom (0, 0, wetBuffer, 0, 0, numSamples, 0.6f * space);
    buffer.addFrom (1, 0, wetBuffer, 1, 0, numSamples, 0.6f * space);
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
