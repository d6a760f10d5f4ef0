#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace zel
{

// ZEL PAD's reverb: mono in, stereo out. The averaged input passes a pre-delay
// and four all-pass diffusers into an eight-line feedback delay network with
// damped lines and a Hadamard mix. Not thread-safe; the owner calls everything
// from the audio thread. Only prepare() allocates.
class Reverb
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

    // True when every memory holds only zeros: silence in then gives exact
    // zeros out and leaves every memory as it is. With denormals flushed, as
    // the processor runs it, a tail rings down to exact zeros once its lines
    // fall below -200 dB: some 9 s after a chord at the default "space".
    bool isSilent() const;

    // Read-only views of the derived settings, for tests and diagnostics.
    int getLineLength (std::size_t i) const { return lineLengths[i]; }
    std::size_t getLineCapacity (std::size_t i) const { return lineCapacities[i]; }
    float getLineGain (std::size_t i) const { return lineGains[i]; }
    int getAllpassLength (std::size_t k) const { return allpassLengths[k]; }
    std::size_t getAllpassCapacity (std::size_t k) const { return allpasses[k].size(); }
    int getPreDelaySamples() const { return preDelaySamples; }
    std::size_t getPreDelayCapacity() const { return preDelayBuffer.size(); }

    // Every memory prepare() sized, in bytes.
    std::size_t getMemoryBytes() const;

    static constexpr std::size_t numLines = 8;
    static constexpr std::size_t numAllpasses = 4;

private:
    // Longer calls are split into chunks of this length, so the scratch for
    // the diffused signal is sized once.
    static constexpr int chunkLength = 512;

    void diffuse (const float* left, const float* right, int numSamples);
    void runLines (float* left, float* right, int numSamples);
    void countZeroWrites (int numSamples);

    double sampleRate = 48000.0;
    // What every line was fed, one frame of eight per sample (even lines, then
    // odd lines), as long as the largest line capacity. A line of length L
    // reads the frame written L samples ago; the whole frame is written at
    // once, which separate per-line memories would scatter.
    std::vector<float> lineHistory;
    std::array<std::vector<float>, numAllpasses> allpasses;
    std::vector<float> preDelayBuffer;
    std::vector<float> diffused;
    std::array<double, numLines> lineTimesMs {};
    std::array<std::size_t, numLines> lineCapacities {};
    std::array<int, numLines> lineLengths {};
    std::array<float, numLines> lineGains {};
    std::array<float, numLines> dampState {};
    std::array<int, numAllpasses> allpassLengths {};
    std::array<int, numAllpasses> allpassWritePos {};
    // How many of the latest writes into each memory were zeros, counted only
    // over silent input and up to the memory's size; at its size, the memory
    // holds nothing else.
    int zeroHistoryRows = 0;
    int zeroPreDelayWrites = 0;
    std::array<int, numAllpasses> zeroAllpassWrites {};
    int historyWritePos = 0;
    int preDelayWritePos = 0;
    int preDelaySamples = 0;
    float damping = 0.5f;
};

} // namespace zel
