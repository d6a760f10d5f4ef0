#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zel::test
{
// An audio file as libsndfile reads it.
struct SoundFile
{
    int sampleRate = 0;
    int numChannels = 0;
    juce::int64 numFrames = 0;
    int format = 0; // libsndfile's SF_FORMAT_* flags
    juce::AudioBuffer<float> audio;
};

// False when libsndfile cannot open the file.
bool readSoundFile (const juce::File& file, SoundFile& sound);

// What `soxi` prints about the file, and whatever it or `sox` warned on stderr while reading it
// whole; `warnings` stays empty for a clean file.
juce::String soxiReport (const juce::File& file, juce::String& warnings);
} // namespace zel::test
