#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zel
{

// The framework's random generator (juce::Random), draw for draw: a 48-bit
// linear congruential generator, seed' = (seed * 0x5deece66d + 11) mod 2^48,
// whose draws are the top 32 of the 48 bits. A voice's sound depends on every
// draw, so the drift it renders must use exactly these.
class Random48
{
public:
    static constexpr std::uint64_t multiplier = 0x5deece66dULL;
    static constexpr std::uint64_t increment = 11;
    static constexpr std::uint64_t mask = 0xffffffffffffULL;

    void setSeed (std::int64_t newSeed) { state = static_cast<std::uint64_t> (newSeed); }
    std::uint64_t getState() const { return state & mask; }

    std::uint32_t nextBits()
    {
        state = (state * multiplier + increment) & mask;
        return static_cast<std::uint32_t> (state >> 16);
    }

    // In [0, 1), as the framework computes them.
    double nextDouble() { return nextBits() / (std::numeric_limits<std::uint32_t>::max() + 1.0); }
    float nextFloat()
    {
        const float result = static_cast<float> (nextBits()) / (static_cast<float> (std::numeric_limits<std::uint32_t>::max()) + 1.0f);
        return std::min (result, 1.0f - std::numeric_limits<float>::epsilon());
    }

    // As many draws as `draws` at once, by repeated squaring of the step.
    void skip (std::uint64_t draws)
    {
        std::uint64_t totalMultiplier = 1, totalIncrement = 0;
        std::uint64_t powerMultiplier = multiplier, powerIncrement = increment;
        for (; draws != 0; draws >>= 1)
        {
            if ((draws & 1) != 0)
            {
                totalMultiplier = (totalMultiplier * powerMultiplier) & mask;
                totalIncrement = (totalIncrement * powerMultiplier + powerIncrement) & mask;
            }
            powerIncrement = (powerIncrement * powerMultiplier + powerIncrement) & mask;
            powerMultiplier = (powerMultiplier * powerMultiplier) & mask;
        }
        state = (getState() * totalMultiplier + totalIncrement) & mask;
    }

private:
    std::uint64_t state = 0;
};

} // namespace zel
