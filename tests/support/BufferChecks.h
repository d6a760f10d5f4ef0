#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>

// Questions the tests ask of rendered audio, wherever it was rendered: in this
// process or through a built bundle.
namespace zel::test
{
// True when every sample of every channel is finite.
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

// True when every sample of every channel from firstSample on is exactly zero.
inline bool isSilentFrom (const juce::AudioBuffer<float>& buffer, int firstSample)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = firstSample; i < buffer.getNumSamples(); ++i)
            if (std::fpclassify (buffer.getSample (channel, i)) != FP_ZERO)
                return false;
    return true;
}

// True when both buffers have the same shape and the same samples, bit for bit.
inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    const auto bytes = sizeof (float) * static_cast<size_t> (a.getNumSamples());
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), bytes) != 0)
            return false;
    return true;
}
} // namespace zel::test
