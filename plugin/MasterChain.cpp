/*
 * Runs the master stages in place over each block. process() cuts the block at All Sound Off
 * positions and sends each stretch through space, drive, DC blocker and volume, clearing memories
 * between stretches. The three gains are 20 ms ramps. Until sound first arrives after prepare(),
 * each block sets them straight to their targets. The reverb's settings are remade only when space
 * changes, tracked in reverbSpace, and reverbRan keeps an idle chain from emptying an already
 * empty reverb.
 */
#include "plugin/MasterChain.h"

#include <array>
#include <cmath>

namespace
{
// 48 kHz gives 960 ramp steps; 44.1 kHz gives 882.
constexpr double rampSeconds = 0.02;
// The scratch holds at least this many frames, so blocks up to this size never allocate, even when
// the announced size was smaller.
constexpr int minimumWetCapacity = 4096;

// Space at or below this counts as off: the reverb gets no return and does no work.
constexpr float spaceThreshold = 0.001f;
// Decay is 1.5 + 4.5 × space seconds: space 0.5 gives 3.75 s, and full space gives 6 s.
constexpr float decayBaseSeconds = 1.5f;
constexpr float decaySlopeSeconds = 4.5f;
constexpr float reverbSize = 1.15f;
constexpr float reverbDamping = 0.41f;
constexpr float reverbPreDelayMs = 12.0f;
// The return is 0.6 × space: space 0.5 gives 0.3.
constexpr float returnGainSlope = 0.6f;

// The drive gain is 1 + 23 × drive: 1 (unity) at drive 0, and 24 at full drive.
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
    // noSpace is never a valid space, so the first active applySpace always sets the reverb's
    // parameters over the defaults from Reverb::prepare().
    reverbSpace = noSpace;
    reverbRan = false;
    returnGain.reset (rampSteps);
    dcBlocker.prepare (sampleRate);

    // Room for the block the host announced, so that no block it keeps its promise with allocates.
    const int wetCapacity = juce::jmax (minimumWetCapacity, samplesPerBlock);
    // The buffer is resized only when its shape differs, so a repeated prepare at the same size
    // keeps it.
    if (wetBuffer.getNumChannels() != 2 || wetBuffer.getNumSamples() != wetCapacity)
        wetBuffer.setSize (2, wetCapacity);
    outputGain.reset (rampSteps);

    played = false;
    standAtParameterValues();
}

// A fresh start plays at the parameters' values from its first sample: a glide
// from unity gain, or from the values at prepare(), would make the first 20 ms
// of every bounce loud.
void MasterChain::standAtParameterValues()
{
    returnGain.setCurrentAndTargetValue (returnGainFor (spaceParam.load()));
    driveGain.setCurrentAndTargetValue (driveGainTarget());
    outputGain.setCurrentAndTargetValue (outputGainTarget());
}

double MasterChain::longestRingSeconds()
{
    constexpr float fullSpace = 1.0f;
    // At full space the decay is 4.5 + 1.5 = 6 s, so the ring lasts 12 s.
    return 2.0 * static_cast<double> (decaySlopeSeconds * fullSpace + decayBaseSeconds);
}

float MasterChain::returnGainFor (float space)
{
    // The threshold decides, not zero: space 0.0005 gives no return, while 0.002 gives 0.0012.
    return space > spaceThreshold ? returnGainSlope * space : 0.0f;
}

float MasterChain::driveGainTarget() const { return 1.0f + driveGainSlope * driveParam.load(); }
float MasterChain::outputGainTarget() const { return juce::Decibels::decibelsToGain (volumeParam.load()); }

void MasterChain::process (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, const SoundOffs& soundOffs)
{
    // Silence through the chain is silence at any gain, so until the first sound
    // nothing can be heard of a jump; glides start with the sound.
    if (! played)
    {
        standAtParameterValues();
        // This is the peak over every channel before any stage. Once it is above zero, later
        // blocks glide instead of jumping.
        played = buffer.getMagnitude (0, numSamples) > 0.0f;
    }

    int start = 0;
    for (int k = 0; k < soundOffs.count; ++k)
    {
        // Positions are offsets within this block, taken in order. Each stretch runs up to its
        // position, and the chain is then silenced from that sample on.
        const int end = soundOffs.positions[static_cast<size_t> (k)];
        processStretch (buffer, start, end - start, numOutputs);
        silence();
        start = end;
    }
    processStretch (buffer, start, numSamples - start, numOutputs);
}

void MasterChain::processStretch (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numOutputs)
{
    // A stretch that does not begin at sample 0 is wrapped in a view whose channel pointers start
    // at `start`, so every stage works from index 0.
    if (start > 0)
    {
        if (numSamples <= 0)
            return;
        // Up to 32 channels, a view refers to the buffer's own without allocating.
        juce::AudioBuffer<float> stretch (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, numSamples);
        processStretch (stretch, 0, numSamples, numOutputs);
        return;
    }

    applySpace (buffer, numSamples, numOutputs);
    applyDrive (buffer, numSamples);
    applyDcBlocker (buffer, numSamples, numOutputs);
    applyVolume (buffer, numSamples, numOutputs);
}

void MasterChain::silence()
{
    silenceReverb();
    driveShaper.clearHistory();
    dcBlocker.clear();
}

bool MasterChain::restsOnSilence() const
{
    // A gain rests only when it is not gliding and its target equals what the parameter asks now.
    // Otherwise the next block would start a glide.
    const auto resting = [] (const juce::SmoothedValue<float>& gain, float target) { return ! gain.isSmoothing() && juce::exactlyEqual (gain.getTargetValue(), target); };

    return resting (returnGain, returnGainFor (spaceParam.load())) && resting (driveGain, driveGainTarget()) && resting (outputGain, outputGainTarget())
        && driveShaper.isAtRest() && dcBlocker.isAtRest() && reverb.isSilent();
}

// The return fades in and out over the ramp; once it has faded out, the reverb
// is emptied, so that raising space later starts from silence and not from an
// old tail. A mono output feeds the reverb its one channel on both sides and
// takes back the mean of its two.
void MasterChain::applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs)
{
    const float space = spaceParam.load();
    returnGain.setTargetValue (returnGainFor (space));

    const int numChannels = juce::jmin (numOutputs, buffer.getNumChannels());
    // Work is skipped only once space is off and the fade-out has ended. The reverb is emptied
    // once then, and reverbRan spares later idle blocks the reset.
    if (! (space > spaceThreshold || returnGain.isSmoothing()) || numChannels < 1)
    {
        if (reverbRan)
            silenceReverb();
        return;
    }
    const bool stereo = numChannels >= 2;

    // Only a block longer than the prepared capacity reallocates here, and the larger size is
    // kept.
    if (wetBuffer.getNumSamples() < numSamples)
        wetBuffer.setSize (2, numSamples, false, false, true);

    wetBuffer.copyFrom (0, 0, buffer, 0, 0, numSamples);
    // A mono output feeds channel 0 to both reverb inputs.
    wetBuffer.copyFrom (1, 0, buffer, stereo ? 1 : 0, 0, numSamples);

    // Settings follow space only while it is on. During a fade-out after space drops, the reverb
    // keeps its last settings.
    if (space > spaceThreshold && ! juce::exactlyEqual (space, reverbSpace))
    {
        reverb.setParameters (decaySlopeSeconds * space + decayBaseSeconds, reverbSize, reverbDamping, reverbPreDelayMs);
        reverbSpace = space;
    }
    reverb.process (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), numSamples);
    reverbRan = true;

    addReturn (buffer, numSamples, stereo);

    // This is checked after the return is added, so the block in which the fade ends still carries
    // its tail before the reverb is emptied.
    if (! (space > spaceThreshold) && ! returnGain.isSmoothing())
        silenceReverb();
}

void MasterChain::silenceReverb()
{
    reverb.reset();
    reverbRan = false;
}

void MasterChain::addReturn (juce::AudioBuffer<float>& buffer, int numSamples, bool stereo)
{
    const float* wetLeft = wetBuffer.getReadPointer (0);
    const float* wetRight = wetBuffer.getReadPointer (1);
    float* left = buffer.getWritePointer (0);

    // With no glide every sample takes the target, so whole-channel adds stand in for the
    // per-sample loop.
    if (! returnGain.isSmoothing())
    {
        const float gain = returnGain.getTargetValue();
        if (stereo)
        {
            buffer.addFrom (0, 0, wetBuffer, 0, 0, numSamples, gain);
            buffer.addFrom (1, 0, wetBuffer, 1, 0, numSamples, gain);
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                left[i] += ((wetLeft[i] + wetRight[i]) * 0.5f) * gain;
        }
        return;
    }

    if (stereo)
    {
        float* right = buffer.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            const float gain = returnGain.getNextValue();
            left[i] += wetLeft[i] * gain;
            right[i] += wetRight[i] * gain;
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            left[i] += ((wetLeft[i] + wetRight[i]) * 0.5f) * returnGain.getNextValue();
    }
}

void MasterChain::applyDrive (juce::AudioBuffer<float>& buffer, int numSamples)
{
    driveGain.setTargetValue (driveGainTarget());

    // One gain per sample, shared by every channel, so a glide moves both sides together.
    for (int start = 0; start < numSamples; start += zel::DriveShaper::chunkSize)
    {
        const int count = juce::jmin (zel::DriveShaper::chunkSize, numSamples - start);
        // Gains are drawn one shaper chunk at a time into a stack array. Every channel then gets
        // the same gains, and unlike the other stages, drive runs over all of the buffer's
        // channels.
        std::array<float, zel::DriveShaper::chunkSize> gains;
        for (int i = 0; i < count; ++i)
            gains[static_cast<size_t> (i)] = driveGain.getNextValue();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            driveShaper.process (channel, buffer.getWritePointer (channel) + start, gains.data(), count);
    }
}

void MasterChain::applyDcBlocker (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs)
{
    // At most DcBlocker::numChannels channels are filtered; any beyond that are left unchanged.
    const int numChannels = juce::jmin (numOutputs, buffer.getNumChannels(), zel::DcBlocker::numChannels);
    for (int channel = 0; channel < numChannels; ++channel)
        dcBlocker.process (channel, buffer.getWritePointer (channel), numSamples);
}

void MasterChain::applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs)
{
    outputGain.setTargetValue (outputGainTarget());

    const int numChannels = juce::jmin (numOutputs, buffer.getNumChannels());
    // The loop is sample-major, so every channel takes the same gain at each sample.
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = outputGain.getNextValue();
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.getWritePointer (channel)[i] *= gain;
    }
}

void MasterChain::publishLevel (const juce::AudioBuffer<float>& buffer, int numSamples, std::atomic<float>& level)
{
    // A relaxed store is enough, because the meter only needs the latest peak and orders nothing
    // else by it.
    level.store (buffer.getMagnitude (0, numSamples), std::memory_order_relaxed);
}
