/*
 * Runs the 5 Hz high-pass one channel at a time, carrying each channel's last input and last
 * output between calls in its memory.
 */
#include "dsp/DcBlocker.h"

#include <cmath>

namespace zel
{

namespace
{
constexpr double cornerHz = 5.0;
constexpr double twoPi = 6.283185307179586476925;
constexpr double restLevel = 1e-10;
} // namespace

void DcBlocker::prepare (double sampleRate)
{
    // R = e^(-2π·5/fs), which is about 0.99935 at 48 kHz.
    pole = std::exp (-twoPi * cornerHz / sampleRate);
    clear();
}

void DcBlocker::clear() { memories.fill ({}); }

void DcBlocker::process (int channel, float* samples, int numSamples)
{
    auto& memory = memories[static_cast<std::size_t> (channel)];
    // The memories are copied into locals for the loop and written back once at the end.
    double previousInput = memory.previousInput;
    double previousOutput = memory.previousOutput;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = static_cast<double> (samples[i]);
        double y = (x - previousInput) + pole * previousOutput;
        // Snapping tiny outputs to zero lets previousOutput reach exactly 0, which isAtRest needs.
        if (std::abs (y) < restLevel)
            y = 0.0;
        previousInput = x;
        previousOutput = y;
        samples[i] = static_cast<float> (y);
    }
    memory = { previousInput, previousOutput };
}

bool DcBlocker::isAtRest() const
{
    for (const auto& memory : memories)
        if (memory.previousInput != 0.0 || memory.previousOutput != 0.0)
            return false;
    return true;
}

} // namespace zel
