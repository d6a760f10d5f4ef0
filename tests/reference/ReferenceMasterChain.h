#pragma once

#include "tests/reference/ReferenceReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>

namespace zel::reference
{
// Space, drive, DC blocker and volume written sample by sample as their
// arithmetic reads: libm's log, cosh and tanh in double for every sample of
// every channel.
class ReferenceMasterChain
{
public:
    // Starts at rest: an empty reverb, the drive's memory where silence leaves
    // it, the DC blocker at 0, every gain at the given settings' value with no glide.
    void prepare (double sampleRate, float space, float drive, float volumeDecibels);
    // What All Sound Off leaves: an empty reverb, the drive's memory and the DC blocker at rest.
    void silence();

    void applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float space);
    void applyDrive (juce::AudioBuffer<float>& buffer, int numSamples, float drive);
    void applyDcBlocker (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs);
    void applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs, float volumeDecibels);

private:
    void clearDriveHistory();
    void emptyReverb();

    struct DriveSlot
    {
        double previousInput = 0.0;
        double previousAntiderivative = 0.0;
    };

    struct DcSlot
    {
        double previousInput = 0.0;
        double previousOutput = 0.0;
    };

    std::array<DriveSlot, 2> driveHistory {};
    juce::SmoothedValue<float> driveGain { 1.0f };
    ReferenceReverb reverb;
    juce::AudioBuffer<float> wetBuffer;
    juce::SmoothedValue<float> returnGain;
    std::optional<float> reverbTunedFor;
    bool reverbHoldsSound = false;
    double dcPole = 0.0;
    std::array<DcSlot, 2> dcHistory {};
    juce::SmoothedValue<float> outputGain { 1.0f };
};
} // namespace zel::reference
