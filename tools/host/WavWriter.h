#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace zel::host
{
// Streams blocks into a 32-bit float WAV file. The audio goes to a hidden temporary file
// beside the target, which replaces the target only on commit(); without a commit (an
// error, an early exit) the temporary file is deleted and the target left alone.
class WavWriter
{
public:
    juce::Result open (const juce::File& target, double sampleRate, int numChannels);
    bool write (const juce::AudioBuffer<float>& block);
    juce::Result commit();

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool writeFailed = false;
};
} // namespace zel::host
