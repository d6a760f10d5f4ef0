/*
 * Renders one note twice through zelpad, once plain and once with an --automate point, and finds
 * the first sample where the two files differ. That sample must be the start of the processing
 * block that holds the point's position, so automation takes effect at block boundaries and not at
 * the exact sample. A second test checks that an automation value outside its parameter's range
 * makes zelpad exit with code 2 before it writes any output.
 */
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using zel::test::ScratchFolder;

juce::AudioBuffer<float> render (const juce::File& output, const juce::StringArray& extra)
{
    auto arguments = zel::test::renderArguments (output);
    // Note 57 at velocity 100 from sample 0, with a 0.05 attack, for 48000 samples; every case
    // shares this.
    arguments.addArray ({ "--note", "57:100:0", "--param", "attack=0.05", "--samples", "48000" });
    arguments.addArray (extra);
    const auto result = zel::test::runZelpad (arguments);
    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    return zel::test::readWav (output);
}

// Compares bit patterns sample by sample across channels, so it returns the earliest index at
// which any channel differs, or -1 if the shorter length matches throughout.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i), sizeof (float)) != 0)
                return i;
    return -1;
}

struct AutomationCase
{
    const char* name;
    const char* block;
    const char* automation;
    // The point's position rounded down to a multiple of the block size: with 512-sample blocks,
    // 24000 / 512 = 46.875, so block 46 starts at 23552; with 1000-sample blocks, 12000 is itself
    // a block start.
    int blockStart; // the block that holds the first point
};

class AutomationTest : public ::testing::TestWithParam<AutomationCase>
{
};

TEST_P (AutomationTest, TakesEffectInTheBlockThatHoldsItsPosition)
{
    const ScratchFolder scratch;
    const auto& automationCase = GetParam();

    const auto plain = render (scratch.file ("plain.wav"), { "--block", automationCase.block });
    const auto automated = render (scratch.file ("automated.wav"), { "--block", automationCase.block, "--automate", automationCase.automation });

    EXPECT_EQ (firstDifference (plain, automated), automationCase.blockStart);
}

INSTANTIATE_TEST_SUITE_P (Zelpad,
                          AutomationTest,
                          ::testing::Values (AutomationCase { "VolumeInItsUnits", "512", "volume=24000:-30", 23552 },
                                             AutomationCase { "VolumeAsValueText", "512", "volume=24000:-30 dB", 23552 },
                                             AutomationCase { "BrightnessAtABlockStart", "1000", "bright=12000:90 %", 12000 },
                                             AutomationCase { "PointsInAnyOrder", "64", "space=30000:1,10000:0.9", 9984 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (AutomationTest, AValueOutsideTheRangeIsRefusedBeforeRendering)
{
    const ScratchFolder scratch;
    auto arguments = zel::test::renderArguments (scratch.file ("out.wav"));
    arguments.addArray ({ "--automate", "attack=100:20" });

    const auto result = zel::test::runZelpad (arguments);

    // Exit code 2, and no file on disk, show the range check runs before rendering starts.
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_TRUE (result.standardError.contains ("out of range")) << result.standardError;
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}
} // namespace
