#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zel::test
{
// What a host does to an instrument over a stretch of time: MIDI at sample
// positions, parameter changes (normalised, by the name hosts show) with the
// block that starts at or after their position, as automation arrives.
struct Performance
{
    struct Change
    {
        juce::int64 sample;
        juce::String parameterName;
        float normalised;
    };

    std::vector<std::pair<juce::int64, juce::MidiMessage>> midi;
    std::vector<Change> changes;

    void chord (juce::int64 sample, std::initializer_list<int> notes, float velocity = 0.8f)
    {
        for (const int note : notes)
            midi.emplace_back (sample, juce::MidiMessage::noteOn (1, note, velocity));
    }
    void release (juce::int64 sample, std::initializer_list<int> notes)
    {
        for (const int note : notes)
            midi.emplace_back (sample, juce::MidiMessage::noteOff (1, note));
    }
    void set (juce::int64 sample, const juce::String& name, float normalised) { changes.push_back ({ sample, name, normalised }); }
};

inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& instrument, const juce::String& name)
{
    for (auto* parameter : instrument.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

// Plays the performance through a prepared instrument in blocks of blockSize
// and returns what came out, numSamples long.
inline juce::AudioBuffer<float> play (juce::AudioProcessor& instrument, const Performance& performance, juce::int64 numSamples, int blockSize)
{
    const int numChannels = instrument.getTotalNumOutputChannels();
    juce::AudioBuffer<float> output (numChannels, static_cast<int> (numSamples));
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < numSamples; start += blockSize)
    {
        const auto length = static_cast<int> (std::min<juce::int64> (blockSize, numSamples - start));
        for (const auto& change : performance.changes)
            if (change.sample > start - blockSize && change.sample <= start)
                if (auto* parameter = findParameter (instrument, change.parameterName))
                    parameter->setValueNotifyingHost (change.normalised);

        midi.clear();
        for (const auto& [sample, message] : performance.midi)
            if (sample >= start && sample < start + length)
                midi.addEvent (message, static_cast<int> (sample - start));

        block.setSize (numChannels, length, false, false, true);
        instrument.processBlock (block, midi);
        for (int channel = 0; channel < numChannels; ++channel)
            output.copyFrom (channel, static_cast<int> (start), block, channel, 0, length);
    }
    return output;
}

// The largest |x[i+1] - 2 x[i] + x[i-1]| for i in [from, to) on any channel:
// a step or a kink shows as a spike above what the signal does around it.
inline float largestBend (const juce::AudioBuffer<float>& audio, int from, int to)
{
    float largest = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const float* x = audio.getReadPointer (channel);
        for (int i = std::max (from, 1); i < std::min (to, audio.getNumSamples() - 1); ++i)
            largest = std::max (largest, std::abs (x[i + 1] - 2.0f * x[i] + x[i - 1]));
    }
    return largest;
}

// The signal's level at 0 Hz over [from, to): its mean under a Hann window, so
// that where the stretch happens to start and end in a waveform does not count.
inline double dcLevel (const juce::AudioBuffer<float>& audio, int channel, int from, int to)
{
    double weighted = 0.0, weights = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (i - from) / (to - from - 1));
        weighted += window * audio.getSample (channel, i);
        weights += window;
    }
    return weighted / weights;
}
} // namespace zel::test
