#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zel::bench
{
// The phrase every voice benchmark plays: a chord that swells in, holds and
// dies away, long enough for attack, sustain and release to share the cost.
struct Phrase
{
    static constexpr double seconds = 3.0;
    static constexpr double releaseAt = 2.0;
    static constexpr float attackSeconds = 0.5f;
    static constexpr float releaseSeconds = 0.8f;

    // Eight notes spread over four octaves; fewer voices take the lowest.
    static std::vector<int> chord (int numVoices)
    {
        const int notes[] { 36, 43, 52, 55, 60, 64, 67, 74 };
        return { notes, notes + numVoices };
    }
};

// Plays the phrase through anything with process(buffer, midi), in blocks of
// blockSize, and returns the number of samples processed.
template <typename ProcessFn>
int playPhrase (double sampleRate, int blockSize, int numVoices, juce::AudioBuffer<float>& buffer, ProcessFn&& process)
{
    const auto total = static_cast<int> (Phrase::seconds * sampleRate);
    const auto releaseSample = static_cast<int> (Phrase::releaseAt * sampleRate);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        const int count = std::min (blockSize, total - start);
        midi.clear();
        if (start == 0)
            for (int note : Phrase::chord (numVoices))
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        if (releaseSample >= start && releaseSample < start + count)
            for (int note : Phrase::chord (numVoices))
                midi.addEvent (juce::MidiMessage::noteOff (1, note), releaseSample - start);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, count);
        process (block, midi);
    }
    return total;
}
} // namespace zel::bench
