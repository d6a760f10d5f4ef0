#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zel::test
{
// ZEL PAD as one host or another holds it: the processor in this process, or
// the built bundle loaded through JUCE's hosting.
struct Instrument
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioProcessor>()> make;
};

inline void PrintTo (const Instrument& instrument, std::ostream* os) { *os << instrument.name; }

// The sound in real playing: stolen voices, automation, the DC offset, All
// Sound Off, the tail, a mono output. Each suite instantiates it with its own
// instruments.
class CleanSoundTest : public ::testing::TestWithParam<Instrument>
{
protected:
    static constexpr double sampleRate = 48000.0;

    // A fresh instrument, prepared for blockSize; fails the test and returns null if there is none.
    std::unique_ptr<juce::AudioProcessor> prepared (int blockSize, int numOutputs = 2) const;
};
} // namespace zel::test
