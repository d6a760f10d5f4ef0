#pragma once

#include "tests/reference/ReferenceReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace zel::reference
{
// Space, drive, DC blocker and volume, each a plain loop over the samples:
// the drive with the C library's log, cosh and tanh in double for every
// sample of every channel.
class ReferenceMasterChain
{
public:
    // At rest: the reverb empty, the drive's memory where silence leaves it,
    // the DC blocker at 0, and nothing heard yet.
    void prepare (double sampleRate);
    // What All Sound Off leaves: as prepare() leaves them, but the gains keep
    // gliding and what was heard stays heard.
    void silence();

    // Space, drive, DC blocker and volume over a stretch of the voices' sum.
    // Until a stretch holds a sound for the first time since prepare(), every
    // gain stands at the settings it is given; from then on, new settings glide.
    void process (juce::AudioBuffer<float>& stretch, int numOutputs, float space, float drive, float volumeDecibels);

private:
    void applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float space);
    void applyDrive (juce::AudioBuffer<float>& buffer, int numSamples, float drive);
    void applyDcBlocker (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs);
    void applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float volumeDecibels);

    // The drive's last input (gain and bias applied) on one channel, and ln cosh of it.
    struct ShaperMemory
    {
        double input = 0.0;
        double lnCosh = 0.0;
    };

    struct HighPassMemory
    {
        double input = 0.0;
        double output = 0.0;
    };

    ReferenceReverb reverb;
    std::vector<float> wetLeft, wetRight;
    juce::SmoothedValue<float> returnGain, driveGain, outputGain;
    std::array<ShaperMemory, 2> shaper {};
    std::array<HighPassMemory, 2> highPass {};
    double highPassPole = 0.0;
    bool heard = false;
};
} // namespace zel::reference
