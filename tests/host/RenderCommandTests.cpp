/*
 * Runs the zelpad render command as a separate process and reads back the WAV file it writes. The
 * tests check that renders repeat exactly, that one channel gives a mono file, that a note's sound
 * starts at its sample whatever the block size, and that parameter texts with units render the
 * same as plain numbers. Each test writes into its own scratch folder.
 */
#include "tests/host/HostedPlugin.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using zel::test::readWav;
using zel::test::runZelpad;
using zel::test::ScratchFolder;

// A chord through the whole master chain, with space, drive and volume away from their defaults.
const juce::StringArray chordWithMasterChain {
    "--note",
    "48:100:0:96000",
    "--note",
    "55:90:0:96000",
    "--note",
    "64:80:2400:96000",
    "--param",
    "space=0.8",
    "--param",
    "drive=0.6",
    "--param",
    "volume=-3",
    "--seconds",
    "3",
};

// Uses EXPECT because the function returns a value; the file is read back even when the tool
// failed, so the caller's checks then fail on that.
juce::AudioBuffer<float> renderWithCli (const juce::File& output, const juce::StringArray& extra)
{
    auto arguments = zel::test::renderArguments (output);
    arguments.addArray (extra);
    const auto result = runZelpad (arguments);
    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    return readWav (output);
}

// The first sample after the very first that is not exactly zero; the output is exactly
// silent before a note once the drive stage has settled on its first sample.
int firstSoundAfterStart (const juce::AudioBuffer<float>& audio)
{
    // Starts at 1 to skip the very first sample, and returns -1 when the whole buffer is silent.
    for (int i = 1; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            if (std::abs (audio.getSample (channel, i)) > 0.0f)
                return i;
    return -1;
}

TEST (RenderCommandTest, AChordThroughTheMasterChainIsFiniteAndTheSameEveryRun)
{
    const ScratchFolder scratch;
    double sampleRate = 0.0;

    // Two separate runs with the same arguments must give identical files; 144000 samples is 3
    // seconds at the 48 kHz read back from the file.
    const auto first = renderWithCli (scratch.file ("first.wav"), chordWithMasterChain);
    const auto second = renderWithCli (scratch.file ("second.wav"), chordWithMasterChain);
    readWav (scratch.file ("first.wav"), &sampleRate);

    EXPECT_EQ (sampleRate, 48000.0);
    ASSERT_EQ (first.getNumChannels(), 2);
    ASSERT_EQ (first.getNumSamples(), 144000);
    EXPECT_TRUE (zel::test::allFinite (first));
    EXPECT_GT (first.getMagnitude (0, first.getNumSamples()), 0.01f);
    EXPECT_TRUE (zel::test::identical (first, second));
}

TEST (RenderCommandTest, OneChannelGivesAMonoFile)
{
    const ScratchFolder scratch;

    const auto audio = renderWithCli (scratch.file ("out.wav"), { "--channels", "1", "--note", "60:100:0:24000", "--seconds", "1" });

    ASSERT_EQ (audio.getNumChannels(), 1);
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.001f);
}

struct NotePlacement
{
    int blockSize;
    int position;
};

class NotePlacementTest : public ::testing::TestWithParam<NotePlacement>
{
};

TEST_P (NotePlacementTest, SoundStartsAtTheNotesSampleWhateverTheBlockSize)
{
    const ScratchFolder scratch;
    const auto [blockSize, position] = GetParam();

    // The short attack and the 2000 samples rendered after the note keep the check to where the
    // sound begins.
    const auto audio = renderWithCli (scratch.file ("out.wav"),
                                      { "--block", juce::String (blockSize), "--note", "60:100:" + juce::String (position),
                                        "--param", "attack=0.05", "--samples", juce::String (position + 2000) });

    EXPECT_EQ (firstSoundAfterStart (audio), position);
}

// Block 1000 puts note 999 on the last sample of the first block and note 1000 on the first of the
// second; block 7 puts 3333 at offset 1 of block 476, since 7 × 476 = 3332.
INSTANTIATE_TEST_SUITE_P (Zelpad,
                          NotePlacementTest,
                          ::testing::Values (NotePlacement { 512, 1000 },
                                             NotePlacement { 64, 1000 },
                                             NotePlacement { 1000, 999 },
                                             NotePlacement { 1000, 1000 },
                                             NotePlacement { 7, 3333 }),
                          [] (const auto& testInfo) { return "Block" + std::to_string (testInfo.param.blockSize) + "At" + std::to_string (testInfo.param.position); });

// Texts with units, spaces and odd case, such as 300 ms for 0.3 s and 1.5S for 1.5, must render
// identically to the plain numbers, and the render with defaults must differ, so the settings did
// take effect.
TEST (RenderCommandTest, ValueTextsSetWhatTheirPlainNumbersSet)
{
    const ScratchFolder scratch;
    const juce::StringArray notes { "--note", "57:100:0:12000", "--seconds", "0.5" };
    auto asTexts = notes;
    asTexts.addArray ({ "--param", "attack=300 ms", "--param", "bright=50 %", "--param", "volume=-6dB", "--param", "release=1.5S" });
    auto asNumbers = notes;
    asNumbers.addArray ({ "--param", "attack=0.3", "--param", "bright=0.5", "--param", "volume=-6", "--param", "release=1.5" });
    auto asDefaults = notes;

    const auto texts = renderWithCli (scratch.file ("texts.wav"), asTexts);
    const auto numbers = renderWithCli (scratch.file ("numbers.wav"), asNumbers);
    const auto defaults = renderWithCli (scratch.file ("defaults.wav"), asDefaults);
    EXPECT_TRUE (zel::test::identical (texts, numbers));
    EXPECT_FALSE (zel::test::identical (texts, defaults));
}
} // namespace
