/*
 * Checks the reverb at 44.1 kHz, first through the quantities it derives and then through its
 * audio. Small helpers build stereo impulses, silence and seeded noise, prepare a reverb or apply
 * the master chain's settings, and run a buffer through process in place. Settings tests compare
 * memory capacities, line lengths, feedback gains and pre-delay samples against fixed numbers.
 * Impulse tests check the exact sample and level of the earliest arrivals through pre-delay, four
 * diffusers, the shortest lines and the mix. The rest check linearity, the 60 dB decay, reset,
 * prepare, independence from block size and a tail that ends in exact zeros.
 */
#include "dsp/Reverb.h"

#include <gtest/gtest.h>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr double rate = 44100.0;

// The master chain's settings at its default "space" of 0.35.
constexpr float chainDecay = 4.5f * 0.35f + 1.5f;
constexpr float chainSize = 1.15f;
constexpr float chainDamping = 0.41f;
constexpr float chainPreDelayMs = 12.0f;

struct Stereo
{
    std::vector<float> left, right;
};

// Takes the signal by value and processes the copy in place, so the caller's input stays
// untouched; the left channel's length sets the sample count for both.
Stereo run (zel::Reverb& reverb, Stereo signal)
{
    reverb.process (signal.left.data(), signal.right.data(), static_cast<int> (signal.left.size()));
    return signal;
}

// Needs a length of at least 1, since it writes sample 0.
Stereo impulse (std::size_t length, float leftValue, float rightValue)
{
    Stereo s { std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f) };
    s.left[0] = leftValue;
    s.right[0] = rightValue;
    return s;
}

Stereo silence (std::size_t length)
{
    return impulse (length, 0.0f, 0.0f);
}

// A 32-bit linear congruential generator whose top 24 bits, divided by 2^24, give a value in [0,
// 1) that is mapped to [-1, 1); for example seed >> 8 = 8388608 gives 0.5 and so 0. Left and right
// take alternate draws, so the channels differ, yet each seed always gives the same noise.
Stereo stereoNoise (std::size_t length, std::uint32_t seed)
{
    Stereo s { std::vector<float> (length), std::vector<float> (length) };
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    };
    for (std::size_t j = 0; j < length; ++j)
    {
        s.left[j] = next();
        s.right[j] = next();
    }
    return s;
}

zel::Reverb preparedReverb()
{
    zel::Reverb reverb;
    reverb.prepare (rate);
    return reverb;
}

// Denormals flushed to zero, as in the processor's block loop, for one scope.
class FlushDenormals
{
public:
    // saved is read by its member initializer before this body runs, so the destructor restores
    // the control word exactly as it was on entry.
    FlushDenormals() { setControl (saved | flushToZero); }
    ~FlushDenormals() { setControl (saved); }
    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;

private:
#if defined(__x86_64__)
    static constexpr unsigned flushToZero = 0x8000 | 0x0040; // results, and operands ("denormals are zero")
    static unsigned control() { return _mm_getcsr(); }
    static void setControl (unsigned bits) { _mm_setcsr (bits); }
#elif defined(__aarch64__)
    static constexpr unsigned flushToZero = 1u << 24; // FPCR.FZ: operands and results
    static unsigned control() { return __builtin_aarch64_get_fpcr(); }
    static void setControl (unsigned bits) { __builtin_aarch64_set_fpcr (bits); }
#endif
    // Declared last but still initialised before the constructor body, which is what lets the
    // constructor set the flush bits on top of it.
    const unsigned saved = control();
};

zel::Reverb chainReverb()
{
    auto reverb = preparedReverb();
    reverb.setParameters (chainDecay, chainSize, chainDamping, chainPreDelayMs);
    return reverb;
}

float expectedGain (int length, float decaySeconds)
{
    return static_cast<float> (std::pow (10.0, -3.0 * length / (static_cast<double> (decaySeconds) * rate)));
}

bool allZero (const std::vector<float>& v)
{
    for (float x : v)
        if (x != 0.0f)
            return false;
    return true;
}

// Needs end > begin; an empty range would divide by zero.
double rms (const std::vector<float>& v, std::size_t begin, std::size_t end)
{
    double sum = 0.0;
    for (std::size_t j = begin; j < end; ++j)
        sum += static_cast<double> (v[j]) * v[j];
    return std::sqrt (sum / static_cast<double> (end - begin));
}

} // namespace

// Each diffuser's memory holds four samples more than its length, and the pre-delay memory's 8824
// samples are 200 ms (8820 samples) plus four, which sets the 8823-sample limit tested below.
TEST (Reverb, PrepareSizesMemoriesForTheRate)
{
    const auto reverb = preparedReverb();

    // Sized so a size factor of 2 still fits, as LineLengthsStayWithinTheirMemories checks.
    const std::array<std::size_t, 8> lineCapacities { 2032, 2561, 2738, 3267, 3620, 3796, 4149, 4678 };
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ (reverb.getLineCapacity (i), lineCapacities[i]) << "line " << i;

    const std::array<int, 4> allpassLengths { 352, 485, 573, 749 };
    const std::array<std::size_t, 4> allpassCapacities { 356, 489, 577, 753 };
    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ (reverb.getAllpassLength (k), allpassLengths[k]) << "diffuser " << k;
        EXPECT_EQ (reverb.getAllpassCapacity (k), allpassCapacities[k]) << "diffuser " << k;
    }

    EXPECT_EQ (reverb.getPreDelayCapacity(), 8824u);
}

struct SettingsCase
{
    const char* name;
    bool useChainSettings;
    float decaySeconds;
    std::array<int, 8> lineLengths;
    int preDelaySamples;
    // Rounded gains, checked to within 0.005, so a reader sees the magnitudes; the exact check
    // uses expectedGain.
    float approxFirstGain;
    float approxLastGain;
};

class ReverbSettings : public testing::TestWithParam<SettingsCase>
{
};

TEST_P (ReverbSettings, DeriveLengthsGainsAndPreDelay)
{
    const auto& c = GetParam();
    const auto reverb = c.useChainSettings ? chainReverb() : preparedReverb();

    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (reverb.getLineLength (i), c.lineLengths[i]) << "line " << i;
        // The gain must follow from each line's own length, not from a shared loop time.
        EXPECT_FLOAT_EQ (reverb.getLineGain (i), expectedGain (c.lineLengths[i], c.decaySeconds)) << "line " << i;
        if (i > 0)
        {
            // Lines are listed in rising length, so with one decay time for all of them every gain
            // must fall from line to line.
            EXPECT_LT (reverb.getLineGain (i), reverb.getLineGain (i - 1)) << "longer lines need less feedback";
        }
    }
    EXPECT_NEAR (reverb.getLineGain (0), c.approxFirstGain, 0.005f);
    EXPECT_NEAR (reverb.getLineGain (7), c.approxLastGain, 0.005f);
    EXPECT_EQ (reverb.getPreDelaySamples(), c.preDelaySamples);
}

INSTANTIATE_TEST_SUITE_P (
    At44100, ReverbSettings,
    testing::Values (
        SettingsCase { "PrepareDefaults", false, 2.5f, { 1014, 1278, 1367, 1631, 1808, 1896, 2072, 2337 }, 882, 0.94f, 0.86f },
        SettingsCase { "MasterChainAtDefaultSpace", true, chainDecay, { 1166, 1470, 1572, 1876, 2079, 2180, 2383, 2687 }, 529, 0.94f, 0.87f }),
    [] (const testing::TestParamInfo<SettingsCase>& param) { return std::string (param.param.name); });

// The gains set at 0.1 s are stored and compared exactly below, so a decay of 0.01 s, zero or a
// negative one must take the same path as 0.1 s, not just land near it.
TEST (Reverb, DecayBelowShortestActsAsShortest)
{
    auto reverb = preparedReverb();
    reverb.setParameters (0.1f, chainSize, chainDamping, chainPreDelayMs);
    std::array<float, 8> shortest {};
    for (std::size_t i = 0; i < 8; ++i)
    {
        shortest[i] = reverb.getLineGain (i);
        EXPECT_FLOAT_EQ (shortest[i], expectedGain (reverb.getLineLength (i), 0.1f));
    }

    for (float decay : { 0.01f, 0.0f, -1.0f })
    {
        reverb.setParameters (decay, chainSize, chainDamping, chainPreDelayMs);
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ (reverb.getLineGain (i), shortest[i]) << "decay " << decay << ", line " << i;
    }
}

// A size of 3 pins each line at its capacity less one, whereas 2 doubles the default lengths
// unclamped, 1014 to 2028 and 2337 to 4674; sizes at or below zero, or too small to round to a
// sample, leave every line one sample long.
TEST (Reverb, LineLengthsStayWithinTheirMemories)
{
    auto reverb = preparedReverb();

    reverb.setParameters (2.5f, 3.0f, chainDamping, chainPreDelayMs);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ (static_cast<std::size_t> (reverb.getLineLength (i)), reverb.getLineCapacity (i) - 1) << "line " << i;

    // A factor of 2 is what the memories are sized for, so it must not be limited.
    reverb.setParameters (2.5f, 2.0f, chainDamping, chainPreDelayMs);
    EXPECT_EQ (reverb.getLineLength (0), 2028);
    EXPECT_EQ (reverb.getLineLength (7), 4674);

    for (float size : { 0.0f, -1.0f, 1e-6f })
    {
        reverb.setParameters (2.5f, size, chainDamping, chainPreDelayMs);
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ (reverb.getLineLength (i), 1) << "size " << size << ", line " << i;
    }
}

// 200 ms is 8820 samples; 201 ms would be 8864, so it and anything longer are held at 8823, one
// below the pre-delay memory's 8824.
TEST (Reverb, PreDelayIsLimitedToItsMemory)
{
    auto reverb = preparedReverb();
    const struct
    {
        float ms;
        int samples;
    } cases[] = { { 0.0f, 0 }, { 12.0f, 529 }, { 200.0f, 8820 }, { 201.0f, 8823 }, { 250.0f, 8823 }, { 1e9f, 8823 } };

    for (const auto& c : cases)
    {
        reverb.setParameters (2.5f, 1.0f, chainDamping, c.ms);
        EXPECT_EQ (reverb.getPreDelaySamples(), c.samples) << c.ms << " ms";
    }
}

struct ImpulseCase
{
    const char* name;
    float size;
    float damping;
    float preDelayMs;
    std::size_t firstNonZero;
};

class ReverbImpulse : public testing::TestWithParam<ImpulseCase>
{
};

// The earliest path is pre-delay, the four diffusers' direct -0.6 taps and
// line 0; the Hadamard mix then spreads it evenly over all eight outputs.
TEST_P (ReverbImpulse, FirstOutputArrivesAfterPreDelayAndShortestLine)
{
    const auto& c = GetParam();
    auto reverb = preparedReverb();
    reverb.setParameters (chainDecay, c.size, c.damping, c.preDelayMs);

    // Runs 100 samples past the expected arrival so the arrival sample itself is inside the
    // buffer.
    const auto out = run (reverb, impulse (c.firstNonZero + 100, 1.0f, 1.0f));

    for (std::size_t j = 0; j < c.firstNonZero; ++j)
    {
        ASSERT_EQ (out.left[j], 0.0f) << "sample " << j;
        ASSERT_EQ (out.right[j], 0.0f) << "sample " << j;
    }

    const float first = out.left[c.firstNonZero];
    // 0.3535534 is 1/sqrt(8), the scale of the eight-line Hadamard mix; the 2 is the two equal
    // inputs, since one side alone gives half; damping acts once, and each of the four diffusers
    // passes -0.6, giving 0.6^4.
    const double expected = 2.0 * 0.3535534 * reverb.getLineGain (0) * c.damping * std::pow (0.6, 4.0);
    EXPECT_EQ (out.right[c.firstNonZero], first);
    EXPECT_NEAR (first, expected, 1e-5 * expected);
}

INSTANTIATE_TEST_SUITE_P (
    At44100, ReverbImpulse,
    testing::Values (
        ImpulseCase { "MasterChainSettings", chainSize, chainDamping, chainPreDelayMs, 529 + 1166 },
        ImpulseCase { "NoPreDelayPassesStraightThrough", chainSize, chainDamping, 0.0f, 1166 },
        ImpulseCase { "UnfilteredDefaults", 1.0f, 1.0f, 20.0f, 882 + 1014 },
        ImpulseCase { "OverlongPreDelay", chainSize, chainDamping, 500.0f, 8823 + 1166 }),
    [] (const testing::TestParamInfo<ImpulseCase>& param) { return std::string (param.param.name); });

// Sample 1695 is the first arrival, 529 + 1166; 2 * 0.35355 * 0.9424 * 0.41 * 0.1296 comes to
// about 0.0354.
TEST (Reverb, MasterChainImpulseIsAboutThreeAndAHalfPercent)
{
    auto reverb = chainReverb();
    const auto out = run (reverb, impulse (1696, 1.0f, 1.0f));
    EXPECT_NEAR (out.left[1695], 0.035f, 0.001f);
}

// The earliest arrivals of an impulse at the master chain's settings, each the
// only signal at its sample. Line 0 is fed in phase and reaches both sides
// alike; line 1 is fed inverted and the mix sends it to the sides in opposite
// phase. Directly the diffusers pass -0.6 each; diffuser 0's first echo, 352
// samples later, carries 1 - 0.6 * 0.6.
TEST (Reverb, EarlyArrivalsFollowTheDiffusersAndTheMix)
{
    auto reverb = chainReverb();
    // 2100 samples cover the last arrival checked, at 529 + 352 + 1166 = 2047.
    const auto out = run (reverb, impulse (2100, 1.0f, 1.0f));

    const double direct = std::pow (-0.6, 4.0);
    // The echo has passed diffuser 0's feedback path, giving 1 - 0.36, and only three direct -0.6
    // taps.
    const double firstEcho = (1.0 - 0.36) * std::pow (-0.6, 3.0);
    const struct
    {
        std::size_t line;
        std::size_t sample;
        double diffusion;
        float leftSign, rightSign;
    } arrivals[] = {
        { 0, 529 + 1166, direct, 1.0f, 1.0f },
        { 1, 529 + 1470, direct, -1.0f, 1.0f },
        { 0, 529 + 352 + 1166, firstEcho, 1.0f, 1.0f },
    };

    for (const auto& a : arrivals)
    {
        const auto magnitude = static_cast<float> (2.0 * 0.3535534 * reverb.getLineGain (a.line) * chainDamping * a.diffusion);
        const float tolerance = 1e-5f * std::fabs (magnitude);
        EXPECT_NEAR (out.left[a.sample], a.leftSign * magnitude, tolerance) << "sample " << a.sample;
        EXPECT_NEAR (out.right[a.sample], a.rightSign * magnitude, tolerance) << "sample " << a.sample;
    }
}

TEST (Reverb, OneSidedInputGivesHalfOnBothChannels)
{
    // Three separate reverbs, so each run starts from the same fresh state.
    auto both = chainReverb();
    auto leftOnly = chainReverb();
    auto rightOnly = chainReverb();

    const std::size_t length = 20000;
    const auto full = run (both, impulse (length, 1.0f, 1.0f));
    const auto fromLeft = run (leftOnly, impulse (length, 1.0f, 0.0f));
    const auto fromRight = run (rightOnly, impulse (length, 0.0f, 1.0f));

    // Halving is exact in float except where a damped line comes near the
    // tail's floor (-200 dB), which drops it to 0 in one reverb and not the
    // other; hence a slack of ten times the floor.
    const auto tolerance = [] (float x) { return 1e-6f * std::fabs (x) + 1e-9f; };
    // Guards against the comparisons below passing on output that is silent everywhere.
    ASSERT_FALSE (allZero (full.left));
    for (std::size_t j = 0; j < length; ++j)
    {
        ASSERT_NEAR (fromLeft.left[j], full.left[j] * 0.5f, tolerance (full.left[j])) << "sample " << j;
        ASSERT_NEAR (fromLeft.right[j], full.right[j] * 0.5f, tolerance (full.right[j])) << "sample " << j;
        // Left-only and right-only input must give the same output exactly, so the input is mixed
        // symmetrically before the lines.
        ASSERT_EQ (fromRight.left[j], fromLeft.left[j]) << "sample " << j;
        ASSERT_EQ (fromRight.right[j], fromLeft.right[j]) << "sample " << j;
    }
}

// Without damping the scaled Hadamard mix is orthogonal, so the level falls by
// 60 dB over one decay time.
TEST (Reverb, UndampedTailFallsSixtyDecibelsInTheDecayTime)
{
    auto reverb = preparedReverb();
    const float decaySeconds = 1.0f;
    // Damping 1 and no pre-delay leave only the feedback gains to set the decay.
    reverb.setParameters (decaySeconds, 1.0f, 1.0f, 0.0f);

    const auto out = run (reverb, impulse (static_cast<std::size_t> (1.5 * rate), 1.0f, 1.0f));

    // At 44.1 kHz the window is 4410 samples, early starts at 8820 and late at 52920, so the late
    // window ends at 57330, inside the 66150-sample render.
    const auto window = static_cast<std::size_t> (0.1 * rate);
    const auto early = static_cast<std::size_t> (0.2 * rate);
    const auto late = early + static_cast<std::size_t> (decaySeconds * rate);
    const double dropDb = 20.0 * std::log10 (rms (out.left, late, late + window) / rms (out.left, early, early + window));
    // Allows 3 dB because the windows measure a noisy tail, not a pure exponential.
    EXPECT_NEAR (dropDb, -60.0, 3.0);
}

TEST (Reverb, SilenceAfterResetIsExactSilence)
{
    auto reverb = chainReverb();
    // The noise fills every line and diffuser, so the silence that follows proves reset clears all
    // of them.
    run (reverb, stereoNoise (5000, 1u));
    reverb.reset();

    const auto out = run (reverb, silence (20000));
    EXPECT_TRUE (allZero (out.left));
    EXPECT_TRUE (allZero (out.right));
}

// A tail below the floor (-200 dB) stops: exact zeros, and nothing left to ring.
TEST (Reverb, TailEndsInExactSilenceOnItsOwn)
{
    // The tail only reaches exact zero with denormals flushed, as they are in the processor's
    // block loop.
    const FlushDenormals flushed; // as the processor runs it
    auto reverb = chainReverb();
    reverb.setParameters (6.0f, chainSize, chainDamping, chainPreDelayMs); // the longest decay "space" gives
    run (reverb, stereoNoise (5000, 1u));
    EXPECT_FALSE (reverb.isSilent());

    int blocks = 0;
    // Gives up after 40 s of 512-sample blocks, 3445 blocks at this rate, so a tail that never
    // ends fails instead of hanging.
    for (; ! reverb.isSilent() && blocks < static_cast<int> (40.0 * rate / 512); ++blocks)
        run (reverb, silence (512));
    ASSERT_TRUE (reverb.isSilent()) << "still ringing after 40 s";
    // 6 s at 44.1 kHz is 264600 samples, so a tail that stops early fails here.
    EXPECT_GT (blocks * 512, static_cast<int> (6.0 * rate)) << "a tail must ring for more than one decay time";

    const auto out = run (reverb, silence (20000));
    EXPECT_TRUE (allZero (out.left));
    EXPECT_TRUE (allZero (out.right));
    EXPECT_TRUE (reverb.isSilent());
}

TEST (Reverb, ResetKeepsSettings)
{
    auto reverb = chainReverb();
    run (reverb, stereoNoise (5000, 2u));
    reverb.reset();

    EXPECT_EQ (reverb.getLineLength (0), 1166);
    EXPECT_EQ (reverb.getPreDelaySamples(), 529);
    EXPECT_FLOAT_EQ (reverb.getLineGain (0), expectedGain (1166, chainDecay));

    auto fresh = chainReverb();
    const auto afterReset = run (reverb, impulse (4000, 1.0f, 1.0f));
    const auto expected = run (fresh, impulse (4000, 1.0f, 1.0f));
    // Exact vector equality: a reset reverb must behave like a new one sample for sample.
    EXPECT_EQ (afterReset.left, expected.left);
    EXPECT_EQ (afterReset.right, expected.right);
}

TEST (Reverb, PrepareWhileRingingSilencesAndRestoresDefaults)
{
    auto reverb = chainReverb();
    const auto ringing = run (reverb, stereoNoise (5000, 3u));
    ASSERT_GT (rms (ringing.left, 4000, 5000), 0.0);

    reverb.prepare (rate);
    EXPECT_EQ (reverb.getLineLength (0), 1014);
    EXPECT_EQ (reverb.getPreDelaySamples(), 882);

    const auto out = run (reverb, silence (20000));
    EXPECT_TRUE (allZero (out.left));
    EXPECT_TRUE (allZero (out.right));
}

TEST (Reverb, PrepareAtAnotherRateResizesMemories)
{
    auto reverb = preparedReverb();
    reverb.prepare (2.0 * rate);
    EXPECT_EQ (reverb.getPreDelayCapacity(), 17644u);
    EXPECT_EQ (reverb.getAllpassLength (0), 705);
    EXPECT_EQ (reverb.getLineCapacity (0), 4061u);
    EXPECT_EQ (reverb.getLineLength (0), 2028);
    EXPECT_EQ (reverb.getPreDelaySamples(), 1764);
}

TEST (Reverb, ProcessIsDeterministicAndIndependentOfBlockSize)
{
    const auto input = stereoNoise (12000, 4u);

    auto a = chainReverb();
    auto b = chainReverb();
    const auto whole = run (a, input);
    ASSERT_FALSE (allZero (whole.left));
    EXPECT_EQ (run (b, input).left, whole.left);

    auto chunked = chainReverb();
    Stereo pieces = input;
    std::size_t start = 0;
    // These blocks cover 4649 samples, including an empty one, and the last call processes the
    // remaining 7351.
    for (std::size_t block : { 1u, 7u, 512u, 4096u, 0u, 33u })
    {
        chunked.process (pieces.left.data() + start, pieces.right.data() + start, static_cast<int> (block));
        start += block;
    }
    chunked.process (pieces.left.data() + start, pieces.right.data() + start, static_cast<int> (input.left.size() - start));

    EXPECT_EQ (pieces.left, whole.left);
    EXPECT_EQ (pieces.right, whole.right);
}

TEST (Reverb, UnchangedSettingsBetweenBlocksDoNotDisturbTheTail)
{
    const auto input = stereoNoise (6000, 5u);

    auto steady = chainReverb();
    const auto reference = run (steady, input);

    auto reapplied = chainReverb();
    Stereo out = input;
    for (std::size_t start = 0; start < 6000; start += 500)
    {
        // Sets the same values before every 500-sample block; the output must equal the
        // uninterrupted run exactly, so unchanged settings must not reset or re-ramp any state.
        reapplied.setParameters (chainDecay, chainSize, chainDamping, chainPreDelayMs);
        reapplied.process (out.left.data() + start, out.right.data() + start, 500);
    }

    EXPECT_EQ (out.left, reference.left);
    EXPECT_EQ (out.right, reference.right);
}
