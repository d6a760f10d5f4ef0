#pragma once

#include "tests/reference/ReferenceReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace zel::reference
{
// Space, drive and volume written sample by sample as their arithmetic reads:
// libm's log, cosh and tanh in double for every sample of every channel.
class ReferenceMasterChain
{
public:
    // Starts at rest: the drive's memory where silence leaves it, both gains at
    // the given settings' values with no glide.
    void prepare (double sampleRate, float drive, float volumeDecibels);
    // What All Sound Off leaves: an empty reverb, the drive's memory at rest.
    void silence();

    void applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float space);
    void applyDrive (juce::AudioBuffer<float>& buffer, int numSamples, float drive);
    void applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float volumeDecibels);

private:
    void clearDriveHistory();

    struct DriveSlot
    {
        double previousInput = 0.0;
        double previousAntiderivative = 0.0;
    };

    std::array<DriveSlot, 2> driveHistory {};
    juce::SmoothedValue<float> driveGain { 1.0f };
    ReferenceReverb reverb;
    juce::AudioBuffer<float> wetBuffer;
    juce::SmoothedValue<float> outputGain { 1.0f };
};
} // namespace zel::reference
