#pragma once

#include "tools/host/AudioFileFormat.h"
#include "tools/host/PendingOutput.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

namespace zel::host
{
// Streams blocks through libsndfile into a PendingOutput, which reaches the target only on
// commit(); without one the target is left as it was.
class AudioFileWriter
{
public:
    AudioFileWriter() = default;
    ~AudioFileWriter();

    juce::Result open (const OutputTarget& target, const AudioFileFormat& format, int sampleRate, int numChannels);
    bool write (const juce::AudioBuffer<float>& block);
    juce::Result commit();

private:
    juce::String given;
    PendingOutput output;
    SNDFILE* file = nullptr;
    bool floatWav = false;
    std::vector<float> interleaved;
    juce::String writeError;

    JUCE_DECLARE_NON_COPYABLE (AudioFileWriter)
};
} // namespace zel::host
