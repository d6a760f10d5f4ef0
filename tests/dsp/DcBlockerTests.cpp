/*
 * Tests a DC blocker on 440 Hz sines at 48 kHz that carry a constant offset. It checks that the
 * offset is removed while the sine keeps its level, that the output settles to exact zeros and
 * reports rest once the input falls silent, and that processing one channel leaves another
 * channel's output unchanged.
 */
#include "dsp/DcBlocker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double twoPi = 6.283185307179586;

// Amplitude 0.5 around the given offset, with the same samples on every call.
std::vector<float> offsetSine (float offset, int numSamples)
{
    std::vector<float> signal (static_cast<size_t> (numSamples));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = offset + 0.5f * static_cast<float> (std::sin (twoPi * 440.0 * static_cast<double> (i) / sampleRate));
    return signal;
}

TEST (DcBlocker, TakesAnOffsetAwayAndLeavesTheSoundAlone)
{
    zel::DcBlocker blocker;
    blocker.prepare (sampleRate);
    auto signal = offsetSine (-0.3f, 96000);
    blocker.process (0, signal.data(), static_cast<int> (signal.size()));

    // The second second: the offset gone, the sine's level kept within 0.1 %.
    double sum = 0.0;
    float peak = 0.0f;
    // Starts one second in, past the time the blocker needs to settle.
    for (size_t i = 48000; i < signal.size(); ++i)
    {
        sum += signal[i];
        peak = std::max (peak, std::abs (signal[i]));
    }
    EXPECT_LT (std::abs (sum / 48000.0), 1e-5);
    // A margin of 0.0005 on a peak of 0.5 is the 0.1 % named above.
    EXPECT_NEAR (peak, 0.5f, 0.0005f);
}

TEST (DcBlocker, ComesToRestInExactZerosAfterTheSoundStops)
{
    zel::DcBlocker blocker;
    blocker.prepare (sampleRate);
    auto signal = offsetSine (0.2f, 4800);
    blocker.process (1, signal.data(), static_cast<int> (signal.size()));
    EXPECT_FALSE (blocker.isAtRest());

    std::vector<float> silence (48000, 0.0f);
    blocker.process (1, silence.data(), static_cast<int> (silence.size()));
    EXPECT_NE (silence.front(), 0.0f) << "the stored offset dies away rather than stopping dead";
    EXPECT_EQ (silence.back(), 0.0f);
    EXPECT_TRUE (blocker.isAtRest());

    std::vector<float> more (64, 0.0f);
    blocker.process (1, more.data(), 64);
    // Both extremes at 0 show that every sample of the extra block is exactly zero.
    EXPECT_EQ (*std::max_element (more.begin(), more.end()), 0.0f);
    EXPECT_EQ (*std::min_element (more.begin(), more.end()), 0.0f);
}

TEST (DcBlocker, KeepsEachChannelsMemoryApart)
{
    zel::DcBlocker alone, both;
    alone.prepare (sampleRate);
    both.prepare (sampleRate);
    auto left = offsetSine (0.1f, 1000), leftToo = left, right = offsetSine (-0.4f, 1000);

    alone.process (0, left.data(), 500);
    both.process (0, leftToo.data(), 500);
    // Channel 1 is processed between the two halves of channel 0 on one blocker only; equal
    // outputs show that channel 0's state was untouched.
    both.process (1, right.data(), 1000);
    alone.process (0, left.data() + 500, 500);
    both.process (0, leftToo.data() + 500, 500);
    EXPECT_EQ (left, leftToo);
}
} // namespace
