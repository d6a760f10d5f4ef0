/*
 * Checks a drive shaper against a plain per-sample reference. In the reference, u is the input
 * times a per-sample gain plus a fixed bias, and the output is the difference of ln cosh between
 * this and the previous u divided by the difference of the u values. From that, tanh of the bias
 * is taken away and the result is scaled by 1 / tanh(gain). Generated signals (silence, noise,
 * gain ramps, a sweep to |u| near 700, and steps around the 1e-6 threshold) go through the shaper
 * in several block sizes and must match the reference within 1e-6. Further tests cover per-channel
 * history, clearing, block-size independence, the shaper's own ln cosh and the clipping of huge
 * inputs.
 */
#include "dsp/DriveShaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

// Read at run time, as the processor reads it, so that tanh(bias) here is the
// C library's at run time, as it is in the shaper.
volatile float runtimeBias = 0.3f;

double bias() { return static_cast<double> (runtimeBias); }

// The shaper may reorder its work but must stay this close to the plain arithmetic.
constexpr double tolerance = 1e-6;

// The plain arithmetic, one sample at a time, with the C library's ln cosh and tanh.
class PlainDrive
{
public:
    // The derivative of ln cosh is tanh, so the quotient is the mean of tanh over the step from
    // the previous u to this one. For example, at rest with x = 0, u equals the bias, the step is
    // 0, the midpoint tanh gives tanh(bias), and the output is exactly 0.
    float process (float x, float gain)
    {
        const double b = bias();
        const double u = static_cast<double> (x) * static_cast<double> (gain) + b;
        const double f = std::log (std::cosh (u));
        // Below a step of 1e-6 the quotient would divide a tiny difference of nearly equal logs by
        // a tiny step, so tanh at the midpoint is taken instead.
        const double y = std::abs (u - previousInput) < 1e-6 ? std::tanh ((previousInput + u) * 0.5)
                                                             : (f - previousAntiderivative) / (u - previousInput);
        // Rounded to float before it scales the result, which the huge-input test mirrors.
        const auto normaliser = static_cast<float> (1.0 / std::tanh (static_cast<double> (gain)));
        // The history is updated only after y has been computed from the old values.
        previousInput = u;
        previousAntiderivative = f;
        return normaliser * static_cast<float> (y - std::tanh (b));
    }

private:
    // At rest, as a cleared shaper starts.
    double previousInput = bias();
    // Starting at the bias's own values makes a first zero sample a step of 0, whose output is
    // exactly 0.
    double previousAntiderivative = std::log (std::cosh (bias()));
};

// Parallel arrays: each append adds one gain for each sample.
struct Signal
{
    std::vector<float> input;
    std::vector<float> gains;

    void append (float x, float gain)
    {
        input.push_back (x);
        gains.push_back (gain);
    }
};

// One reference instance runs over the whole signal, so its history carries across every sample.
std::vector<float> plain (const Signal& signal)
{
    PlainDrive drive;
    std::vector<float> output;
    for (std::size_t i = 0; i < signal.input.size(); ++i)
        output.push_back (drive.process (signal.input[i], signal.gains[i]));
    return output;
}

// Through one new shaper, in blocks of the given size.
std::vector<float> shaped (const Signal& signal, std::size_t blockSize)
{
    // Works in place on channel 0; the gains pointer moves with the block, so each sample keeps
    // its own gain.
    zel::DriveShaper shaper (runtimeBias);
    std::vector<float> output = signal.input;
    for (std::size_t start = 0; start < output.size(); start += blockSize)
    {
        // The last block takes whatever is left; for example, 600 samples in blocks of 512 end
        // with a block of 88.
        const auto count = std::min (blockSize, output.size() - start);
        shaper.process (0, output.data() + start, signal.gains.data() + start, static_cast<int> (count));
    }
    return output;
}

std::string scientific (double value)
{
    std::ostringstream stream;
    stream.precision (3);
    stream << std::scientific << value;
    return stream.str();
}

// Uniform in [-1, 1), the same on every platform.
std::vector<float> noise (std::size_t length, std::uint32_t seed)
{
    std::mt19937 random (seed);
    std::vector<float> values;
    for (std::size_t i = 0; i < length; ++i)
        values.push_back (static_cast<float> (random() >> 8) * 0x1p-23f - 1.0f);
    return values;
}

Signal silenceAt (float gain)
{
    Signal signal;
    for (int i = 0; i < 600; ++i)
        signal.append (0.0f, gain);
    return signal;
}

Signal noiseAt (float gain)
{
    Signal signal;
    for (float x : noise (20000, 7))
        signal.append (x, gain);
    return signal;
}

// A sine through a linear gain ramp of 882 samples (20 ms at 44.1 kHz), then steady.
Signal sineThroughRamp (float fromGain, float toGain)
{
    Signal signal;
    constexpr int rampLength = 882;
    for (int i = 0; i < 4096; ++i)
    {
        // Progress climbs to 1 over the ramp and then holds, while the sine advances 0.031 radians
        // per sample.
        const float progress = static_cast<float> (std::min (i, rampLength)) / static_cast<float> (rampLength);
        signal.append (0.8f * static_cast<float> (std::sin (0.031 * i)), fromGain + (toGain - fromGain) * progress);
    }
    return signal;
}

// u from -700 to 700 and back at the highest gain, in steps of about 0.014.
Signal sweepOfLargeInputs()
{
    Signal signal;
    constexpr int length = 100000;
    // This is 700 / 24, so x times the gain of 24 reaches a u of about ±700 beside the bias; 1400
    // spread over 100000 steps gives the 0.014.
    constexpr float highest = 700.0f / 24.0f;
    for (int i = 0; i <= length; ++i)
        signal.append (-highest + 2.0f * highest * static_cast<float> (i) / static_cast<float> (length), 24.0f);
    // The way back starts on the last value of the way up, so that value is taken twice, which is
    // a step of 0.
    for (int i = length; i >= 0; --i)
        signal.append (-highest + 2.0f * highest * static_cast<float> (i) / static_cast<float> (length), 24.0f);
    return signal;
}

// The sample and gain, both floats and the gain near nominalGain, whose
// u = x g + bias comes closest to the target. Changing both lets u move by far
// less than one float step of either.
std::pair<float, float> closestTo (double target, float nominalGain)
{
    // Tries 4096 gains, each one float below the last, and for each gain the float nearest (target
    // − bias) / gain together with its two neighbours. Only a strictly smaller error replaces the
    // best, so ties keep the earlier pair.
    const double b = bias();
    std::pair<float, float> best { 0.0f, nominalGain };
    double bestError = std::numeric_limits<double>::infinity();
    float gain = nominalGain;
    for (int k = 0; k < 4096; ++k, gain = std::nextafter (gain, 0.0f))
    {
        const auto guess = static_cast<float> ((target - b) / static_cast<double> (gain));
        for (float x : { std::nextafter (guess, -1e9f), guess, std::nextafter (guess, 1e9f) })
        {
            const double error = std::abs (static_cast<double> (x) * static_cast<double> (gain) + b - target);
            if (error < bestError)
            {
                bestError = error;
                best = { x, gain };
            }
        }
    }
    return best;
}

// Around each centre, steps in u from half to five times the 1e-6 below which
// the midpoint tanh stands in for the quotient, both ways.
Signal stepsAroundTheThreshold()
{
    const double b = bias();
    Signal signal;
    for (double centre : { 0.3, 0.31, 3.0, -3.0, 20.0, -20.0, 300.0, -300.0, 699.0, -699.0 })
    {
        auto [x, gain] = closestTo (centre, 24.0f);
        signal.append (x, gain);
        double u = static_cast<double> (x) * static_cast<double> (gain) + b;
        for (int direction : { 1, -1 })
            for (double step : { 0.5e-6, 0.9e-6, 0.99e-6, 0.999e-6, 1.001e-6, 1.01e-6, 1.1e-6, 2e-6, 5e-6 })
            {
                // Each target is taken from the u actually reached, so the steps chain from one
                // achieved value to the next rather than from the ideal ones.
                std::tie (x, gain) = closestTo (u + direction * step, 24.0f);
                signal.append (x, gain);
                u = static_cast<double> (x) * static_cast<double> (gain) + b;
            }
    }
    return signal;
}

// Names each signal generator, for printing and for the parameterised test's name.
struct Case
{
    const char* name;
    std::function<Signal()> make;
};

// Lets GoogleTest print a case by its name rather than by its bytes.
void PrintTo (const Case& c, std::ostream* stream) { *stream << c.name; }

class DriveShaperMatchesThePlainArithmetic : public testing::TestWithParam<Case>
{
};

TEST_P (DriveShaperMatchesThePlainArithmetic, OnEverySample)
{
    const Signal signal = GetParam().make();
    const auto expected = plain (signal);

    double largest = 0.0;
    // Blocks of 1, 63 and 512 split the signal at different places, and the largest difference is
    // kept over all three sizes.
    for (std::size_t blockSize : { std::size_t { 1 }, std::size_t { 63 }, std::size_t { 512 } })
    {
        const auto output = shaped (signal, blockSize);
        int mismatches = 0;
        for (std::size_t i = 0; i < output.size(); ++i)
        {
            const double difference = std::abs (static_cast<double> (output[i]) - static_cast<double> (expected[i]));
            largest = std::max (largest, difference);
            // The negated test also fails on NaN, and the post-increment lets only the first five
            // mismatches of each block size be reported.
            if (! (difference <= tolerance) && mismatches++ < 5)
                ADD_FAILURE() << "blocks of " << blockSize << ", sample " << i << ": " << output[i] << " instead of "
                              << expected[i];
        }
    }
    RecordProperty ("largest_difference", scientific (largest));
    EXPECT_LE (largest, tolerance) << "largest difference " << scientific (largest);
}

INSTANTIATE_TEST_SUITE_P (
    Signals, DriveShaperMatchesThePlainArithmetic,
    testing::Values (Case { "GainRampingUp", [] { return sineThroughRamp (1.0f, 24.0f); } },
                     Case { "GainRampingDown", [] { return sineThroughRamp (24.0f, 1.0f); } },
                     Case { "SilenceAtGain1", [] { return silenceAt (1.0f); } },
                     Case { "SilenceAtGain24", [] { return silenceAt (24.0f); } },
                     Case { "StepsAroundTheThreshold", stepsAroundTheThreshold },
                     Case { "LargeInputs", sweepOfLargeInputs },
                     Case { "NoiseAtGain1", [] { return noiseAt (1.0f); } },
                     Case { "NoiseAtGain24", [] { return noiseAt (24.0f); } }),
    [] (const testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

// Near |u| of 700, one float step of x (about 29) alone moves u by about 4.6e-5 at gain 24. This
// test confirms that varying the gain as well produced steps lying just either side of 1e-6.
TEST (DriveShaper, ThresholdStepsFallOnBothSides)
{
    const double b = bias();
    const auto signal = stepsAroundTheThreshold();
    const auto u = [&] (std::size_t i) { return static_cast<double> (signal.input[i]) * static_cast<double> (signal.gains[i]) + b; };
    int below = 0;
    int above = 0;
    for (std::size_t i = 1; i < signal.input.size(); ++i)
    {
        const double step = std::abs (u (i) - u (i - 1));
        // Only steps within 5 % of 1e-6 at |u| above 600 count. The centres ±699 each aim at
        // 0.99e-6 and 0.999e-6 both ways (eight targets below) and at 1.001e-6 and 1.01e-6 (eight
        // above), and at least four of each must land.
        if (std::abs (u (i)) > 600.0 && step > 0.95e-6 && step < 1.05e-6)
            ++(step < 1e-6 ? below : above);
    }
    EXPECT_GE (below, 4) << "steps just below 1e-6 at |u| near 700";
    EXPECT_GE (above, 4) << "steps just above 1e-6 at |u| near 700";
}

TEST (DriveShaper, SilenceIsExactlyZeroFromTheFirstSampleAfterAClear)
{
    for (float gain : { 1.0f, 5.5f, 24.0f })
    {
        zel::DriveShaper shaper (runtimeBias);
        std::vector<float> loud (100, 0.8f);
        const std::vector<float> gains (300, gain);
        // Loud samples first fill the history, so the zeros that follow show that clearHistory
        // brings it back to rest; the zeros are split over blocks of 100 and 200.
        shaper.process (0, loud.data(), gains.data(), 100);
        shaper.clearHistory();

        std::vector<float> samples (300, 0.0f);
        shaper.process (0, samples.data(), gains.data(), 100);
        shaper.process (0, samples.data() + 100, gains.data() + 100, 200);
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ (samples[i], 0.0f) << "gain " << gain << ", sample " << i;
    }
}

TEST (DriveShaper, EachChannelKeepsItsOwnHistoryAndLaterOnesShareTheLast)
{
    const double b = bias();
    zel::DriveShaper shaper (runtimeBias);
    std::vector<float> samples { 0.25f, -0.5f, 0.75f };
    const std::vector<float> gains { 2.0f, 3.0f, 4.0f };
    shaper.process (1, samples.data(), gains.data(), 3);

    // The block's last sample: 0.75 at gain 4, plus the bias.
    const double u = 0.75 * 4.0 + b;
    EXPECT_EQ (shaper.getHistory (1).previousInput, u);
    // Near rather than equal, because the shaper's ln cosh is only held to 1e-13 of the library's.
    EXPECT_NEAR (shaper.getHistory (1).previousAntiderivative, std::log (std::cosh (u)), 1e-13);
    EXPECT_EQ (shaper.getHistory (0).previousInput, b) << "channel 0 still at rest";
    EXPECT_EQ (shaper.getHistory (2).previousInput, u) << "channel 2 shares channel 1's slot";

    // A count of 0 must leave the history as it was.
    shaper.process (1, samples.data(), gains.data(), 0);
    EXPECT_EQ (shaper.getHistory (1).previousInput, u) << "an empty block changes nothing";
}

TEST (DriveShaper, BlockSizesChangeNothing)
{
    auto signal = sineThroughRamp (1.0f, 24.0f);
    const auto extra = noiseAt (3.0f);
    signal.input.insert (signal.input.end(), extra.input.begin(), extra.input.end());
    signal.gains.insert (signal.gains.end(), extra.gains.begin(), extra.gains.end());

    // Exact equality, not the tolerance: splitting into blocks of any size, including sizes that
    // are not multiples of each other, must not change a single bit.
    const auto whole = shaped (signal, signal.input.size());
    for (std::size_t blockSize : { 1, 7, 64, 65, 128, 1000 })
        ASSERT_EQ (shaped (signal, blockSize), whole) << "blocks of " << blockSize;
}

TEST (DriveShaper, LogCoshIsWithinE13OfTheLibrary)
{
    std::vector<double> u;
    for (int i = -400000; i <= 400000; ++i)
        u.push_back (static_cast<double> (i) * 1e-4 + 1.234567e-9);
    std::vector<double> f (u.size());
    zel::DriveShaper::logCosh (u.data(), f.data(), static_cast<int> (u.size()));

    double largest = 0.0;
    double where = 0.0;
    for (std::size_t i = 0; i < u.size(); ++i)
    {
        const double difference = std::abs (f[i] - std::log (std::cosh (u[i])));
        // Negated so that a NaN difference is recorded as the largest.
        if (! (difference <= largest))
        {
            largest = difference;
            where = u[i];
        }
    }
    RecordProperty ("largest_difference", scientific (largest));
    EXPECT_LE (largest, 1e-13) << "largest difference " << scientific (largest) << " at u = " << where;
}

TEST (DriveShaper, LogCoshStaysFiniteWhereCoshOverflows)
{
    // Values near and past the largest u whose cosh is finite in double, and far beyond. There, ln
    // cosh u equals |u| − ln 2, because e^(−2|u|) is lost next to 1.
    const std::vector<double> u { 705.0, 710.0, 720.0, -800.0, 1e4, -1e6, 1e300, -1e300 };
    std::vector<double> f (u.size());
    zel::DriveShaper::logCosh (u.data(), f.data(), static_cast<int> (u.size()));
    for (std::size_t i = 0; i < u.size(); ++i)
        EXPECT_DOUBLE_EQ (f[i], std::abs (u[i]) - std::log (2.0)) << "u = " << u[i];
}

// x of 40 or more at gain 24 puts |u| at 960 or beyond, where ln cosh has a slope of ±1. Samples
// 2, 3, 6 and 7 follow a step between two inputs on the same rail, so the quotient is ±1 there;
// samples 0 and 4 follow a jump from rest or from the other rail and are not checked.
TEST (DriveShaper, HugeInputsClipToTheRails)
{
    const double b = bias();
    Signal signal;
    for (float x : { 40.0f, 41.0f, 100.0f, 1000.0f, -40.0f, -41.0f, -100.0f, -1000.0f })
        signal.append (x, 24.0f);

    const auto output = shaped (signal, signal.input.size());
    // The normaliser rounded to float, as in the shaper's output.
    const double normaliser = static_cast<double> (static_cast<float> (1.0 / std::tanh (24.0)));
    for (std::size_t i : { 2, 3 })
        EXPECT_NEAR (output[i], normaliser * (1.0 - std::tanh (b)), tolerance) << "sample " << i;
    for (std::size_t i : { 6, 7 })
        EXPECT_NEAR (output[i], normaliser * (-1.0 - std::tanh (b)), tolerance) << "sample " << i;
}

} // namespace
