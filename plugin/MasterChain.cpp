#include "plugin/MasterChain.h"

#include <array>
#include <cmath>

namespace
{
constexpr double rampSeconds = 0.02;
constexpr int minimumWetCapacity = 4096;

constexpr float spaceThreshold = 0.001f;
constexpr float decayBaseSeconds = 1.5f;
constexpr float decaySlopeSeconds = 4.5f;
constexpr float reverbSize = 1.15f;
constexpr float reverbDamping = 0.41f;
constexpr float reverbPreDelayMs = 12.0f;
constexpr float returnGainSlope = 0.6f;

constexpr float driveGainSlope = 23.0f;
constexpr float driveBias = 0.3f;

int rampStepsFor (double sampleRate)
{
    return static_cast<int> (std::floor (sampleRate * rampSeconds));
}
} // namespace

MasterChain::MasterChain (const std::atomic<float>& space, const std::atomic<float>& drive, const std::atomic<float>& volume)
    : driveShaper (driveBias),
      spaceParam (space),
      driveParam (drive),
      volumeParam (volume)
{
}

void MasterChain::prepare (double sampleRate, int samplesPerBlock)
{
    const int rampSteps = rampStepsFor (sampleRate);
    driveGain.reset (rampSteps);
    driveShaper.clearHistory();
    reverb.prepare (sampleRate);
    reverbSpace = noSpace;

    // Room for the block the host announced, so that no block it keeps its promise with allocates.
    const int wetCapacity = juce::jmax (minimumWetCapacity, samplesPerBlock);
    if (wetBuffer.getNumChannels() != 2 || wetBuffer.getNumSamples() != wetCapacity)
        wetBuffer.setSize (2, wetCapacity);
    outputGain.reset (rampSteps);

    // A fresh start plays at the parameters' values from its first sample: a glide
    // from unity gain would make the first 20 ms of every bounce loud.
    driveGain.setCurrentAndTargetValue (driveGainTarget());
    outputGain.setCurrentAndTargetValue (outputGainTarget());
}

float MasterChain::driveGainTarget() const { return 1.0f + driveGainSlope * driveParam.load(); }
float MasterChain::outputGainTarget() const { return juce::Decibels::decibelsToGain (volumeParam.load()); }

void MasterChain::process (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, std::atomic<float>& level)
{
    applySpace (buffer, numSamples, numOutputs);
    applyDrive (buffer, numSamples);
    applyVolume (buffer, numSamples, numOutputs);
    publishLevel (buffer, numSamples, level);
}

void MasterChain::silence()
{
    reverb.reset();
    driveShaper.clearHistory();
}

bool MasterChain::restsOnSilence (int numChannels, int numOutputs) const
{
    const auto resting = [] (const juce::SmoothedValue<float>& gain, float target) { return ! gain.isSmoothing() && juce::exactlyEqual (gain.getTargetValue(), target); };

    return resting (driveGain, driveGainTarget()) && resting (outputGain, outputGainTarget()) && driveShaper.isAtRest()
        && (! spaceRuns (numChannels, numOutputs) || reverb.isSilent());
}

// Below the threshold the reverb is frozen, not flushed: its tail resumes when space returns.
bool MasterChain::spaceRuns (int numChannels, int numOutputs) const
{
    return spaceParam.load() > spaceThreshold && numOutputs >= 2 && numChannels >= 2;
}

void MasterChain::applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs)
{
    if (! spaceRuns (buffer.getNumChannels(), numOutputs))
        return;
    const float space = spaceParam.load();

    if (wetBuffer.getNumSamples() < numSamples)
        wetBuffer.setSize (2, numSamples, false, false, true);

    wetBuffer.copyFrom (0, 0, buffer, 0, 0, numSamples);
    wetBuffer.copyFrom (1, 0, buffer, 1, 0, numSamples);

    if (! juce::exactlyEqual (space, reverbSpace))
    {
        reverb.setParameters (decaySlopeSeconds * space + decayBaseSeconds, reverbSize, reverbDamping, reverbPreDelayMs);
        reverbSpace = space;
    }
    reverb.process (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), numSamples);

    const float wet = returnGainSlope * space;
    buffer.addFrom (0, 0, wetBuffer, 0, 0, numSamples, wet);
    buffer.addFrom (1, 0, wetBuffer, 1, 0, numSamples, wet);
}

void MasterChain::applyDrive (juce::AudioBuffer<float>& buffer, int numSamples)
{
    driveGain.setTargetValue (driveGainTarget());

    // One gain per sample, shared by every channel, so a glide moves both sides together.
    for (int start = 0; start < numSamples; start += zel::DriveShaper::chunkSize)
    {
        const int count = juce::jmin (zel::DriveShaper::chunkSize, numSamples - start);
        std::array<float, zel::DriveShaper::chunkSize> gains;
        for (int i = 0; i < count; ++i)
            gains[static_cast<size_t> (i)] = driveGain.getNextValue();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            driveShaper.process (channel, buffer.getWritePointer (channel) + start, gains.data(), count);
    }
}

void MasterChain::applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs)
{
    outputGain.setTargetValue (outputGainTarget());

    const int numChannels = juce::jmin (numOutputs, buffer.getNumChannels());
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = outputGain.getNextValue();
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.getWritePointer (channel)[i] *= gain;
    }
}

void MasterChain::publishLevel (const juce::AudioBuffer<float>& buffer, int numSamples, std::atomic<float>& level)
{
    level.store (buffer.getMagnitude (0, numSamples), std::memory_order_relaxed);
}
