#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace zel::host
{
// A WAV file written front to back into a pipe or socket as the render makes it, where
// libsndfile, which goes back to fill in the header, cannot write. Its header gives the length
// when it is known beforehand, and otherwise the size sox writes for a length it does not know:
// sox reads such a stream to its end, libsndfile and Python's wave up to that size (2 GiB), all
// without a warning. Samples are 32-bit float or integer PCM of 16, 24 or 32 bits.
class WavStream
{
public:
    struct Layout
    {
        int sampleRate = 48000;
        int numChannels = 2;
        int bitsPerSample = 32;
        bool isFloat = true;
    };

    WavStream (int descriptor, Layout layout);

    // Writes the header; false (with errno set) when the reader has gone.
    bool start (std::optional<juce::int64> numFrames);
    bool write (const juce::AudioBuffer<float>& block);

private:
    int fd;
    Layout layout;
    std::vector<char> bytes;
};
} // namespace zel::host
