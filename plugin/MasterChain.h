#pragma once

#include "dsp/DriveShaper.h"
#include "dsp/Reverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// What turns the summed voices into the instrument's output, in place: space
// (a parallel reverb), drive (an anti-aliased, biased tanh) and volume. Reads
// its three parameters once per block through the processor's live values;
// drive and volume glide over 20 ms. Runs on the audio thread only and never
// allocates for blocks up to the size it was prepared for.
class MasterChain
{
public:
    MasterChain (const std::atomic<float>& space, const std::atomic<float>& drive, const std::atomic<float>& volume);

    // Sizes the memories for the rate and the announced block size and starts
    // at rest: silence in gives exact zeros out from the first sample, and both
    // gains stand at their parameters' values.
    void prepare (double sampleRate, int samplesPerBlock);

    // The four stages in order over numSamples samples of the buffer: space,
    // drive, volume, and the block's peak into `level` for the meter.
    // numOutputs is the output bus's width.
    void process (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, std::atomic<float>& level);

    void applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs);
    void applyDrive (juce::AudioBuffer<float>& buffer, int numSamples);
    void applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs);
    static void publishLevel (const juce::AudioBuffer<float>& buffer, int numSamples, std::atomic<float>& level);

    // All Sound Off: the reverb's tail and the drive's memory go, as after prepare().
    void silence();

    // True when silence through process() would come out as exact zeros and
    // leave the chain as it is: no glide under way or about to start, the
    // drive's memory at rest, and the reverb silent or not running. The caller
    // may then skip the block.
    bool restsOnSilence (int numChannels, int numOutputs) const;

    const juce::AudioBuffer<float>& getWetBuffer() const noexcept { return wetBuffer; }
    const juce::SmoothedValue<float>& getDriveGain() const noexcept { return driveGain; }

private:
    bool spaceRuns (int numChannels, int numOutputs) const;
    float driveGainTarget() const;
    float outputGainTarget() const;

    // The shaper keeps the drive's per-channel history.
    zel::DriveShaper driveShaper;
    juce::SmoothedValue<float> driveGain { 1.0f };
    zel::Reverb reverb;
    static constexpr float noSpace = -1.0f;
    float reverbSpace = noSpace; // the space the reverb's settings were made for
    juce::AudioBuffer<float> wetBuffer;
    const std::atomic<float>& spaceParam;
    const std::atomic<float>& driveParam;
    const std::atomic<float>& volumeParam;
    juce::SmoothedValue<float> outputGain { 1.0f };

    JUCE_DECLARE_NON_COPYABLE (MasterChain)
};
