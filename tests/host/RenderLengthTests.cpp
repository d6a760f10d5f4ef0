#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"
#include "tools/host/Renderer.h"

#include <gtest/gtest.h>

namespace
{
using zel::test::ScratchFolder;

constexpr int sampleRate = 48000;
constexpr int noteOff = 24000;

juce::AudioBuffer<float> renderUntilSilent (const ScratchFolder& scratch, const juce::StringArray& extra)
{
    const auto output = scratch.file ("out.wav");
    auto arguments = zel::test::renderArguments (output);
    arguments.addArray (extra);
    const auto result = zel::test::runZelpad (arguments);
    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    return zel::test::readWav (output);
}

// The last sample above -120 dBFS, or -1.
int lastSound (const juce::AudioBuffer<float>& audio)
{
    for (int i = audio.getNumSamples(); --i >= 0;)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            if (std::abs (audio.getSample (channel, i)) > zel::host::silenceLevel)
                return i;
    return -1;
}

struct ReleaseCase
{
    const char* name;
    const char* release;
    const char* space;
    double shortestTailSeconds; // the release alone must fit before the end
};

class RenderUntilSilentTest : public ::testing::TestWithParam<ReleaseCase>
{
};

TEST_P (RenderUntilSilentTest, EndsOneSecondAfterTheSoundFallsBelowMinus120Dbfs)
{
    const ScratchFolder scratch;
    const auto& release = GetParam();

    const auto audio = renderUntilSilent (scratch, { "--note", "60:110:0:" + juce::String (noteOff), "--param", juce::String ("release=") + release.release, "--param", juce::String ("space=") + release.space });

    const auto last = lastSound (audio);
    ASSERT_GT (last, noteOff);
    EXPECT_GE (last, noteOff + static_cast<int> (release.shortestTailSeconds * sampleRate));
    EXPECT_EQ (audio.getNumSamples(), last + 1 + sampleRate);
    EXPECT_LT (audio.getNumSamples(), noteOff + static_cast<int> (zel::host::zelPadMaximumTailSeconds * sampleRate));
}

INSTANTIATE_TEST_SUITE_P (Zelpad,
                          RenderUntilSilentTest,
                          ::testing::Values (ReleaseCase { "ShortReleaseDryRoom", "0.05", "0", 0.0 },
                                             ReleaseCase { "TwelveSecondReleaseFullSpace", "12", "1", 12.0 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (RenderUntilSilentTest, ANoteNeverReleasedStopsAtTheHardCap)
{
    const ScratchFolder scratch;

    const auto audio = renderUntilSilent (scratch, { "--note", "60:100:1000" });

    EXPECT_EQ (audio.getNumSamples(), 1000 + static_cast<int> (std::ceil (zel::host::zelPadMaximumTailSeconds * sampleRate)));
    EXPECT_GT (audio.getMagnitude (audio.getNumSamples() - 4800, 4800), 0.001f);
}
} // namespace
