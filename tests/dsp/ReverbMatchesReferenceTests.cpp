/*
 * Runs the production reverb and a reference reverb side by side on the same random input and
 * requires every output sample to match bit for bit. Each case fixes a sample rate and a seed for
 * one std::mt19937, which drives everything else. Before each block that generator may draw new
 * settings (one chance in two) and may reset both reverbs (one chance in sixteen). It then picks a
 * block size, fills the block with noise and processes an identical copy through each reverb. The
 * first mismatch stops the run and reports the block, its size and the settings in force.
 */
#include "dsp/Reverb.h"
#include "tests/reference/ReferenceReverb.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// Sizes around the chunking inside process(), plus the empty and tiny blocks
// hosts send.
constexpr std::array<int, 9> blockSizes { 0, 1, 2, 3, 17, 512, 4096, 6000, 8192 };
// 3.075 is the master chain's decay at its default space, 4.5 * 0.35 + 1.5.
constexpr std::array<float, 5> decays { 0.01f, 0.1f, 1.2f, 3.075f, 12.0f };
// 0 collapses every line to one sample; 3 pins every line to its capacity.
constexpr std::array<float, 6> sizes { 0.0f, 0.4f, 1.0f, 1.15f, 2.0f, 3.0f };
constexpr std::array<float, 3> preDelaysMs { 0.0f, 12.0f, 300.0f };

// With random block sizes averaging about 2300 samples, 160 blocks span several seconds at every
// rate, so the tails have time to build up.
constexpr int blocksPerRun = 160;

struct Settings
{
    float decaySeconds, size, damping, preDelayMs;
};

std::string describe (const Settings& s)
{
    return "decay " + std::to_string (s.decaySeconds) + " s, size " + std::to_string (s.size) + ", damping "
        + std::to_string (s.damping) + ", pre-delay " + std::to_string (s.preDelayMs) + " ms";
}

// memcpy reads the float's representation without breaking aliasing rules, so -0 and +0, or two
// NaNs with different payloads, come out as different integers.
std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// Compares bit patterns: == would let -0 pass for +0.
testing::AssertionResult bitIdentical (const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Both vectors come from the same block, so they share a length; an empty block passes at
    // once.
    for (std::size_t j = 0; j < actual.size(); ++j)
        if (bitsOf (actual[j]) != bitsOf (expected[j]))
            return testing::AssertionFailure()
                << "first mismatch at sample " << j << ": " << actual[j] << " instead of " << expected[j];
    return testing::AssertionSuccess();
}

struct MatchCase
{
    const char* name;
    double sampleRate;
    std::uint32_t seed;
};

class ReverbMatchesReference : public testing::TestWithParam<MatchCase>
{
};

TEST_P (ReverbMatchesReference, EverySampleIsBitIdentical)
{
    const auto& c = GetParam();
    std::mt19937 random (c.seed);
    std::uniform_real_distribution<float> signal (-1.0f, 1.0f);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // Draws an index as the generator's next output modulo the table size, so it advances the same
    // generator as every other draw, keeping the sequence reproducible from the seed.
    const auto pick = [&random] (const auto& table) { return table[random() % table.size()]; };

    zel::Reverb reverb;
    zel::reference::ReferenceReverb reference;
    reverb.prepare (c.sampleRate);
    reference.prepare (c.sampleRate);

    // Only reported in failure messages until the first random change; it is not sent to either
    // reverb here.
    Settings settings { 2.5f, 1.0f, 0.41f, 20.0f };
    bool heardSomething = false;

    for (int block = 0; block < blocksPerRun; ++block)
    {
        // Both reverbs get the same settings at the same point, so any difference must come from
        // processing, not from parameter handling.
        if (random() % 2 == 0)
        {
            settings = { pick (decays), pick (sizes), unit (random), pick (preDelaysMs) };
            reverb.setParameters (settings.decaySeconds, settings.size, settings.damping, settings.preDelayMs);
            reference.setParameters (settings.decaySeconds, settings.size, settings.damping, settings.preDelayMs);
        }
        if (random() % 16 == 0)
        {
            reverb.reset();
            reference.reset();
        }

        // Block sizes include 0, so process must accept an empty block and leave both reverbs in
        // step.
        const auto numSamples = static_cast<std::size_t> (pick (blockSizes));
        std::vector<float> left (numSamples), right (numSamples);
        for (std::size_t j = 0; j < numSamples; ++j)
        {
            left[j] = signal (random);
            right[j] = signal (random);
        }
        // Copies taken before processing, because process works in place; the reference gets
        // exactly the input the reverb got.
        auto expectedLeft = left;
        auto expectedRight = right;

        reverb.process (left.data(), right.data(), static_cast<int> (numSamples));
        reference.process (expectedLeft.data(), expectedRight.data(), static_cast<int> (numSamples));

        const auto where = "block " + std::to_string (block) + " (" + std::to_string (numSamples) + " samples), "
            + describe (settings);
        // ASSERT rather than EXPECT: once the states diverge, every later block would mismatch too
        // and only bury the first failure.
        ASSERT_TRUE (bitIdentical (left, expectedLeft)) << "left, " << where;
        ASSERT_TRUE (bitIdentical (right, expectedRight)) << "right, " << where;

        // Only the left channel is checked for sound; one nonzero sample over the whole run is
        // enough.
        for (float x : left)
            heardSomething = heardSomething || x != 0.0f;
    }

    // Matching silence would prove nothing.
    EXPECT_TRUE (heardSomething);
}

// Each rate has its own seed, so the five runs also see different settings and block sequences;
// the lambda names each test after the case's name field.
INSTANTIATE_TEST_SUITE_P (
    Rates, ReverbMatchesReference,
    testing::Values (MatchCase { "At22050", 22050.0, 1u }, MatchCase { "At44100", 44100.0, 2u },
                     MatchCase { "At48000", 48000.0, 3u }, MatchCase { "At96000", 96000.0, 4u },
                     MatchCase { "At192000", 192000.0, 5u }),
    [] (const testing::TestParamInfo<MatchCase>& param) { return std::string (param.param.name); });

} // namespace
