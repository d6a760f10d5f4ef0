#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zel::host
{
// The container an output file's name asks for, by its extension.
struct AudioContainer
{
    const char* extension = "";
    int sndfileContainer = 0;
    // Zero: the container stores one compressed encoding and --bits does not apply.
    int defaultBits = 0;
    bool floatByDefault = false;
    int maximumBits = 0;
};

// Where a sample beyond full scale (±1) is cut to ±1.
enum class Clipping
{
    never, // float samples keep it
    inTheFile, // integer PCM
    whenDecoded, // Vorbis keeps it, and a decoder's integer output cuts it
};

// A libsndfile format: the container follows the extension, the encoding follows --bits where
// the container takes integer PCM.
struct AudioFileFormat
{
    int sndfileFormat = 0;
    int bytesPerSample = 4; // for the size estimate; compressed formats give their worst case
    Clipping clipping = Clipping::never;
    juce::String description;
};

// The extensions zelpad writes, for messages and help: ".wav, .flac, ...".
juce::String supportedAudioExtensions();

// Fails before any work on an unknown extension. Standard output ("-") and a device, FIFO or
// socket whose name has no such extension get WAV.
juce::Result chooseAudioContainer (const juce::String& fileName, AudioContainer& container);

// Fails before any work on bits the container cannot hold.
juce::Result chooseAudioFileFormat (const AudioContainer& container, std::optional<int> bits, AudioFileFormat& format);

// An upper bound of the file's size, headers included.
juce::uint64 estimateFileSize (const AudioFileFormat& format, juce::int64 numSamples, int numChannels);
} // namespace zel::host
