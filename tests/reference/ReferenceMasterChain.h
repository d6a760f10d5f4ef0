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
    // the DC blocker at 0, every gain standing at the given settings.
    void prepare (double sampleRate, float space, float drive, float volumeDecibels);
    // What All Sound Off leaves: as prepare() leaves them, but the gains keep gliding.
    void silence();

    void applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float space);
    void applyDrive (juce::AudioBuffer<float>& buffer, int numSamples, float drive);
    void applyDcBlocker (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs);
    void applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float volumeDecibels);

private:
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
};
} // namespace zel::reference
