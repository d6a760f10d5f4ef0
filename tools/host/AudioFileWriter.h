#pragma once

#include "tools/host/AudioFileFormat.h"
#include "tools/host/PendingOutput.h"
#include "tools/host/WavStream.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <optional>

namespace zel::host
{
// Streams blocks through libsndfile into a PendingOutput, which reaches the target only on
// commit(); without one the target is left as it was. Standard output that is a pipe or a
// socket gets the WAV as it is made instead, so a reader starts at once and one that stops
// early ends the render (SIGPIPE).
class AudioFileWriter
{
public:
    AudioFileWriter() = default;
    ~AudioFileWriter();

    // numFrames, when known, goes into a streamed WAV's header.
    juce::Result open (const OutputTarget& target, const AudioFileFormat& format, int sampleRate, int numChannels, std::optional<juce::int64> numFrames);
    bool write (const juce::AudioBuffer<float>& block);
    juce::Result commit();

private:
    juce::String given;
    PendingOutput output;
    SNDFILE* file = nullptr;
    std::optional<WavStream> stream;
    bool floatWav = false;
    std::vector<float> interleaved;
    juce::String writeError;

    JUCE_DECLARE_NON_COPYABLE (AudioFileWriter)
};
} // namespace zel::host
