#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zel::host
{
// A libsndfile format chosen from an output file's name: the container follows the extension,
// the encoding follows --bits where the container takes integer PCM.
struct AudioFileFormat
{
    int sndfileFormat = 0;
    int bytesPerSample = 4; // for the size estimate; compressed formats give their worst case
    bool clipsAtFullScale = false; // integer PCM: a sample beyond ±1 becomes ±1
    juce::String description;
};

// The extensions zelpad writes, for messages and help: ".wav, .flac, ...".
juce::String supportedAudioExtensions();

// Fails before any work on an unknown extension or on bits the container cannot hold.
// Standard output ("-") and a device, FIFO or socket whose name has no such extension get WAV.
juce::Result chooseAudioFileFormat (const juce::String& fileName, std::optional<int> bits, AudioFileFormat& format);

// An upper bound of the file's size, headers included.
juce::uint64 estimateFileSize (const AudioFileFormat& format, juce::int64 numSamples, int numChannels);
} // namespace zel::host
