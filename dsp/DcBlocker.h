#pragma once

#include <array>

namespace zel
{

// A one-pole high-pass at 5 Hz, y[n] = x[n] - x[n-1] + R y[n-1] in double: the
// biased drive leaves its output off centre, and that offset would otherwise
// reach the mix bus. An output below 1e-10 becomes exactly 0, so that a tail
// ends in exact zeros and the blocker comes to rest. One memory per channel of
// a mono or stereo output. Never allocates, locks or calls into the system.
class DcBlocker
{
public:
    static constexpr int numChannels = 2;

    // Sets the pole for the rate and clears the memories.
    void prepare (double sampleRate);

    // Every memory to 0, as after prepare().
    void clear();

    // In place, for one channel below numChannels.
    void process (int channel, float* samples, int numSamples);

    // Silence in then gives exact zeros out and leaves the memories as they are.
    bool isAtRest() const;

private:
    struct Memory
    {
        double previousInput = 0.0;
        double previousOutput = 0.0;
    };

    double pole = 0.0;
    std::array<Memory, numChannels> memories {};
};

} // namespace zel
