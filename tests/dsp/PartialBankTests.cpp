/*
 * Tests a bank of stereo partials that can render through different instruction sets. A seeded
 * script drives the bank through 40 blocks of changing settings. The AVX2 and AVX-512 builds must
 * give the same bits and the same final random state as the baseline, and the baseline must
 * reproduce a stored checksum on every processor. Further tests check that skipping a Random48
 * ahead equals drawing one value at a time, that a gain glide is linear and ends bit-equal to a
 * jump, and that a bank with nothing active writes silence without drawing.
 */
#include "dsp/PartialBank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
using zel::PartialBank;
using Set = PartialBank::InstructionSet;

// Holds both channels of every block end to end, together with the generator's state after the
// last block. A difference in how many values were drawn therefore shows even where the sound
// agrees.
struct Rendered
{
    std::vector<float> left, right;
    std::uint64_t randomState = 0;
};

// A note's worth of blocks with settings that change between blocks: active
// partial counts from none to all, block lengths across and beyond the chunk
// and the re-anchoring interval, gains taken at once or gliding.
Rendered renderScript (Set set, unsigned scriptSeed)
{
    std::mt19937 rng (scriptSeed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    PartialBank bank (set);
    // The script's own generator also picks the bank's seed, so one script seed fixes the whole
    // run.
    bank.start (static_cast<std::int64_t> (rng()) & 0xffffffffffff);

    Rendered out;
    const int lengths[] { 1, 3, 64, 65, 500, 1024, 1500, 4096 };
    for (int block = 0; block < 40; ++block)
    {
        PartialBank::Block settings;
        // Anything from 0 to numPartials partials, with both ends included.
        settings.active = static_cast<int> (rng() % (PartialBank::numPartials + 1));
        settings.step = static_cast<float> (6e-05 * unit (rng));
        const double fundamental = 0.0005 + 0.03 * unit (rng);
        for (int p = 0; p < settings.active; ++p)
        {
            const auto at = static_cast<std::size_t> (p);
            settings.gain[at] = static_cast<float> (unit (rng));
            // Harmonics of one fundamental, with the left channel 0.1 % flat and the right 0.1 %
            // sharp.
            settings.incrementL[at] = fundamental * (p + 1) * 0.999;
            settings.incrementR[at] = fundamental * (p + 1) * 1.001;
        }

        const int length = lengths[rng() % std::size (lengths)];
        std::vector<float> left (static_cast<std::size_t> (length)), right (static_cast<std::size_t> (length));
        // Even blocks take their gains at once; odd blocks glide over up to 1999 steps, which can
        // be longer than the block itself.
        const int glideSteps = block % 2 == 0 ? 0 : static_cast<int> (rng() % 2000);
        bank.setBlock (settings, glideSteps);
        bank.render (left.data(), right.data(), length);
        out.left.insert (out.left.end(), left.begin(), left.end());
        out.right.insert (out.right.end(), right.begin(), right.end());
    }
    out.randomState = bank.getRandom().getState();
    return out;
}

class PartialBankInstructionSetTest : public ::testing::TestWithParam<Set>
{
};

TEST_P (PartialBankInstructionSetTest, GivesTheSameBitsAsTheSse2Build)
{
    if (! PartialBank::isAvailable (GetParam()))
        GTEST_SKIP() << "this processor lacks the instruction set";

    for (unsigned script = 1; script <= 4; ++script)
    {
        // The bank draws nothing from the script's generator, so both renders get the same
        // settings and lengths.
        const auto expected = renderScript (Set::baseline, script);
        const auto actual = renderScript (GetParam(), script);
        ASSERT_EQ (actual.randomState, expected.randomState);
        ASSERT_EQ (actual.left.size(), expected.left.size());
        // Compares bits, so even a -0 in place of a 0 counts as a difference.
        EXPECT_EQ (std::memcmp (actual.left.data(), expected.left.data(), actual.left.size() * sizeof (float)), 0) << "script " << script;
        EXPECT_EQ (std::memcmp (actual.right.data(), expected.right.data(), actual.right.size() * sizeof (float)), 0) << "script " << script;
    }
}

// Every processor's baseline build (SSE2, NEON, plain vector code) gives the bits the x86-64
// SSE2 build gave when the checksum was taken; a deliberate change of the sound takes a new one.
TEST (PartialBank, BaselineGivesTheBitsOfTheX86Build)
{
    std::uint64_t checksum = 0xcbf29ce484222325; // FNV-1a, 64 bits
    const auto add = [&checksum] (const void* data, std::size_t size) {
        for (std::size_t k = 0; k < size; ++k)
            checksum = (checksum ^ static_cast<const unsigned char*> (data)[k]) * 0x100000001b3;
    };
    for (unsigned script = 1; script <= 4; ++script)
    {
        const auto rendered = renderScript (Set::baseline, script);
        add (rendered.left.data(), rendered.left.size() * sizeof (float));
        add (rendered.right.data(), rendered.right.size() * sizeof (float));
        add (&rendered.randomState, sizeof (rendered.randomState));
    }
    EXPECT_EQ (checksum, 0x823ea0abd4a49a50u) << std::hex << checksum;
}

// Skipping ahead lands where drawing one at a time does.
TEST (Random48, SkipEqualsDrawingOneByOne)
{
    // Counts from none through 65539, so both short and long skips are checked against drawing one
    // value at a time.
    for (std::uint64_t draws : { 0, 1, 2, 15, 16, 17, 1000, 65536 + 3 })
    {
        zel::Random48 drawn, skipped;
        drawn.setSeed (15485863 * 60);
        skipped.setSeed (15485863 * 60);
        for (std::uint64_t i = 0; i < draws; ++i)
            drawn.nextBits();
        skipped.skip (draws);
        EXPECT_EQ (skipped.getState(), drawn.getState()) << draws << " draws";
    }
}

// The baseline is not listed because it is what the others are compared to.
INSTANTIATE_TEST_SUITE_P (InstructionSets, PartialBankInstructionSetTest, ::testing::Values (Set::avx2, Set::avx512),
                          [] (const auto& info) { return info.param == Set::avx2 ? std::string ("Avx2") : std::string ("Avx512"); });

// A glide steps every gain linearly and its last step lands on the target
// exactly, from where the bank plays as if the target had been set at once.
TEST (PartialBank, GlidesGainsLinearlyOntoTheirTargets)
{
    PartialBank::Block loud;
    loud.active = 3;
    for (std::size_t p = 0; p < 3; ++p)
    {
        loud.gain[p] = 1.0f;
        loud.incrementL[p] = 0.01 * static_cast<double> (p + 1);
        loud.incrementR[p] = 0.011 * static_cast<double> (p + 1);
    }
    // The same partials at half the gain; fill sets every entry, active or not.
    auto quiet = loud;
    quiet.gain.fill (0.5f);

    PartialBank gliding, jumping;
    // The same seed and the same 300 loud samples leave both banks in identical states before the
    // change.
    for (auto* bank : { &gliding, &jumping })
    {
        bank->start (4242);
        bank->setBlock (loud);
        std::vector<float> left (300), right (300);
        bank->render (left.data(), right.data(), 300);
    }
    constexpr int steps = 100;
    gliding.setBlock (quiet, steps);
    jumping.setBlock (quiet);

    std::vector<float> glideLeft (200), glideRight (200), jumpLeft (200), jumpRight (200);
    // Split at 37 so that the glide crosses a render call.
    gliding.render (glideLeft.data(), glideRight.data(), 37);
    gliding.render (glideLeft.data() + 37, glideRight.data() + 37, 163);
    jumping.render (jumpLeft.data(), jumpRight.data(), 200);

    for (std::size_t i = 0; i < steps - 1; ++i)
    {
        // Glide sample i sits at a gain of 1 − 0.5 (i + 1) / 100, against the jump's 0.5. With all
        // three gains equal the output scales with the gain, so sample 0 should be 1.99 times the
        // jump's and sample 98 1.01 times.
        const float share = (1.0f - 0.5f * static_cast<float> (i + 1) / steps) / 0.5f;
        EXPECT_NEAR (glideLeft[i], jumpLeft[i] * share, 1e-5f) << "sample " << i;
    }
    // Sample 99 is the glide's last step, on the target, and from there on the two banks must
    // agree bit for bit.
    for (std::size_t i = steps - 1; i < 200; ++i)
    {
        ASSERT_EQ (glideLeft[i], jumpLeft[i]) << "sample " << i;
        ASSERT_EQ (glideRight[i], jumpRight[i]) << "sample " << i;
    }
}

TEST (PartialBank, WithNothingActiveWritesSilenceAndDrawsNothing)
{
    PartialBank bank;
    bank.start (12345);
    const auto before = bank.getRandom().getState();
    // Filled with 1.0 so the check shows that render writes the zeros rather than leaving the
    // buffers alone.
    std::vector<float> left (100, 1.0f), right (100, 1.0f);
    bank.setBlock (PartialBank::Block {});
    bank.render (left.data(), right.data(), 100);
    EXPECT_EQ (bank.getRandom().getState(), before);
    EXPECT_EQ (left, std::vector<float> (100, 0.0f));
    EXPECT_EQ (right, std::vector<float> (100, 0.0f));
}
} // namespace
