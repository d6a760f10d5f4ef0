#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/DriveShaper.h"
#include "dsp/Reverb.h"
#include "plugin/SoundOffs.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// What turns the summed voices into the instrument's output, in place: space
// (a parallel reverb), drive (an anti-aliased, biased tanh), a DC blocker and
// volume. Reads its three parameters once per block through the processor's
// live values; the reverb's return, the drive and the volume glide over 20 ms
// once the chain has played. Until its first sound after prepare(), each block
// takes them at once: values a host sets before playing (an LV2 host sets them
// only as it runs its first block) stand from the first sample. Runs on the
// audio thread only and never allocates for blocks up to the size it was
// prepared for.
class MasterChain
{
public:
    MasterChain (const std::atomic<float>& space, const std::atomic<float>& drive, const std::atomic<float>& volume);

    // Sizes the memories for the rate and the announced block size and starts
    // at rest: silence in gives exact zeros out from the first sample, and both
    // gains stand at their parameters' values.
    void prepare (double sampleRate, int samplesPerBlock);

    // The stages in order over numSamples samples of the buffer: space, drive,
    // DC blocker, volume. numOutputs is the output bus's width. Until the first
    // sound since prepare(), the gains first take their parameters' values at
    // once. All Sound Off is silent from its own sample: the chain runs up to
    // it, is silenced there, and runs on from silence.
    void process (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, const SoundOffs& soundOffs = {});

    void applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs);
    void applyDrive (juce::AudioBuffer<float>& buffer, int numSamples);
    void applyDcBlocker (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs);
    void applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs);
    // The block's peak into `level`, for the meter.
    static void publishLevel (const juce::AudioBuffer<float>& buffer, int numSamples, std::atomic<float>& level);

    // How long the reverb can ring on after its input ends: its longest decay
    // (60 dB at full space) twice over, down to -120 dB.
    static double longestRingSeconds();

    // All Sound Off: the reverb's tail and the drive's and DC blocker's memories go, as after prepare().
    void silence();

    // True when silence through process() would come out as exact zeros and
    // leave the chain as it is: no glide under way or about to start, the
    // drive's and DC blocker's memories at rest, and the reverb silent. The
    // caller may then skip the block.
    bool restsOnSilence() const;

    const juce::AudioBuffer<float>& getWetBuffer() const noexcept { return wetBuffer; }
    const juce::SmoothedValue<float>& getDriveGain() const noexcept { return driveGain; }

private:
    void processStretch (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numOutputs);
    void standAtParameterValues();
    static float returnGainFor (float space);
    float driveGainTarget() const;
    float outputGainTarget() const;
    void addReturn (juce::AudioBuffer<float>& buffer, int numSamples, bool stereo);
    void silenceReverb();

    // The shaper keeps the drive's per-channel history.
    zel::DriveShaper driveShaper;
    juce::SmoothedValue<float> driveGain { 1.0f };
    zel::Reverb reverb;
    static constexpr float noSpace = -1.0f;
    float reverbSpace = noSpace; // the space the reverb's settings were made for
    bool reverbRan = false; // since it was last emptied
    juce::SmoothedValue<float> returnGain { 0.0f };
    juce::AudioBuffer<float> wetBuffer;
    zel::DcBlocker dcBlocker;
    const std::atomic<float>& spaceParam;
    const std::atomic<float>& driveParam;
    const std::atomic<float>& volumeParam;
    juce::SmoothedValue<float> outputGain { 1.0f };
    bool played = false; // whether any sound has reached the chain since prepare()

    JUCE_DECLARE_NON_COPYABLE (MasterChain)
};
