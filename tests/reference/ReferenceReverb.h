#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace zel::reference
{

// The reverb exactly as its arithmetic is written: a modulo for every read and
// write index, one line at a time. The oracle the optimised zel::Reverb must
// match bit for bit.
class ReferenceReverb
{
public:
    // Sizes every memory for the rate, applies the default settings
    // (decay 2.5 s, size 1.0, damping 0.41, pre-delay 20 ms) and clears all state.
    void prepare (double newSampleRate);

    // Out-of-range settings are limited: decay to at least 0.1 s, each line to
    // 1 .. capacity - 1 samples, the pre-delay to its memory. Clears nothing.
    void setParameters (float decaySeconds, float size, float dampingCoefficient, float preDelayMs);

    // In place: sample j of both channels is read before it is overwritten.
    // Must not be called before prepare().
    void process (float* left, float* right, int numSamples);

    // Silences the tail; keeps lengths, gains, damping and pre-delay.
    void reset();

    static constexpr std::size_t numLines = 8;
    static constexpr std::size_t numAllpasses = 4;

private:
    double sampleRate = 48000.0;
    std::array<std::vector<float>, numLines> lines;
    std::array<std::vector<float>, numAllpasses> allpasses;
    std::vector<float> preDelayBuffer;
    std::array<double, numLines> lineTimesMs {};
    std::array<int, numLines> lineLengths {};
    std::array<int, numLines> lineWritePos {};
    std::array<float, numLines> lineGains {};
    std::array<float, numLines> dampState {};
    std::array<int, numAllpasses> allpassLengths {};
    std::array<int, numAllpasses> allpassWritePos {};
    int preDelayWritePos = 0;
    int preDelaySamples = 0;
    float damping = 0.5f;
};

} // namespace zel::reference
