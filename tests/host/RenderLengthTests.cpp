#include "tests/host/BuiltArtefacts.h"
#include "tests/host/HostedPlugin.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"
#include "tools/host/Renderer.h"

#include <gtest/gtest.h>

namespace
{
using zel::test::ScratchFolder;

constexpr int sampleRate = 48000;
constexpr int noteOff = 24000;

juce::AudioBuffer<float> renderUntilSilent (const ScratchFolder& scratch, bool lv2, const juce::StringArray& extra, juce::String* errors = nullptr)
{
    const auto output = scratch.file ("out.wav");
    const auto bundle = lv2 ? zel::test::builtLv2Bundle() : zel::test::builtBundle();
    juce::StringArray arguments { "render", "--plugin", bundle.getFullPathName(), "--out", output.getFullPathName() };
    arguments.addArray (extra);
    const auto result = zel::test::runZelpad (arguments);
    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    if (errors != nullptr)
        *errors = result.standardError;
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
    bool lv2;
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

    const auto audio = renderUntilSilent (scratch, release.lv2, { "--note", "60:110:0:" + juce::String (noteOff), "--param", juce::String ("release=") + release.release, "--param", juce::String ("space=") + release.space });

    const auto last = lastSound (audio);
    ASSERT_GT (last, noteOff);
    EXPECT_GE (last, noteOff + static_cast<int> (release.shortestTailSeconds * sampleRate));
    EXPECT_EQ (audio.getNumSamples(), last + 1 + sampleRate);
    const auto instance = release.lv2 ? zel::test::loadBuiltLv2Plugin() : zel::test::loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    EXPECT_LT (audio.getNumSamples(), noteOff + static_cast<int> (zel::host::maximumTailSeconds (*instance) * sampleRate));
}

// The LV2 plug-in reports no tail, and its longest release and reverb still ring out in full.
INSTANTIATE_TEST_SUITE_P (Zelpad,
                          RenderUntilSilentTest,
                          ::testing::Values (ReleaseCase { "ShortReleaseDryRoom", false, "0.05", "0", 0.0 },
                                             ReleaseCase { "TwelveSecondReleaseFullSpace", false, "12", "1", 12.0 },
                                             ReleaseCase { "TwelveSecondReleaseFullSpaceThroughLv2", true, "12", "1", 12.0 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct CapCase
{
    const char* name;
    bool lv2;
    double reportedTailSeconds; // what JUCE's hosting of the bundle says the plug-in's tail is
    double capSeconds; // how long after the last event a render may go on
};

class HardCapTest : public ::testing::TestWithParam<CapCase>
{
};

TEST_P (HardCapTest, ANoteNeverReleasedStopsAtTheReportedTailPlusTheMargin)
{
    const ScratchFolder scratch;
    const auto instance = GetParam().lv2 ? zel::test::loadBuiltLv2Plugin() : zel::test::loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    const auto audio = renderUntilSilent (scratch, GetParam().lv2, { "--note", "60:100:1000" });

    EXPECT_EQ (instance->getTailLengthSeconds(), GetParam().reportedTailSeconds);
    EXPECT_EQ (audio.getNumSamples(), 1000 + static_cast<int> (std::ceil (GetParam().capSeconds * sampleRate)));
    EXPECT_GT (audio.getMagnitude (audio.getNumSamples() - 4800, 4800), 0.001f);
}

// Cut there while it still sounds, the render says so and its last 10 ms fade to zero instead of
// stopping in a click; the same length given by the user ends exactly there, as it was asked.
TEST_P (HardCapTest, ASoundCutAtTheCapFadesOutOverItsLastTenMillisecondsWithAWarning)
{
    const ScratchFolder scratch;
    const juce::StringArray sound { "--param", "release=12", "--param", "space=1", "--note", "48:127:0:-1" };
    const auto length = static_cast<int> (std::ceil (GetParam().capSeconds * sampleRate));
    const int fade = sampleRate / 100;

    juce::String capped;
    const auto cut = renderUntilSilent (scratch, GetParam().lv2, sound, &capped);
    auto withLength = sound;
    withLength.addArray ({ "--samples", juce::String (length) });
    juce::String given;
    const auto asked = renderUntilSilent (scratch, GetParam().lv2, withLength, &given);

    ASSERT_EQ (cut.getNumSamples(), length);
    ASSERT_EQ (asked.getNumSamples(), length);
    EXPECT_TRUE (capped.startsWith ("zelpad: warning: ")) << capped;
    EXPECT_TRUE (capped.contains ("cut at " + juce::String (GetParam().capSeconds, 3) + " s while still sounding")) << capped;
    EXPECT_TRUE (capped.contains ("--seconds sets the length")) << capped;
    EXPECT_EQ (given, "");
    EXPECT_GT (asked.getMagnitude (length - fade, fade), 0.01f) << "it still sounds there";

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < length - fade; ++i)
            ASSERT_EQ (cut.getSample (channel, i), asked.getSample (channel, i)) << "sample " << i;
        for (int i = 0; i < fade; ++i)
        {
            const auto gain = static_cast<float> (fade - 1 - i) / static_cast<float> (fade - 1);
            ASSERT_NEAR (cut.getSample (channel, length - fade + i), asked.getSample (channel, length - fade + i) * gain, 1.0e-7f) << "sample " << length - fade + i;
        }
        EXPECT_EQ (cut.getSample (channel, length - 1), 0.0f);
    }
}

// The VST3 plug-in's 24 s (its longest release, then its reverb's decay to -120 dB) and 2 s; LV2
// has no way to report a tail, and zelpad allows 30 s for one it is not told.
INSTANTIATE_TEST_SUITE_P (Zelpad,
                          HardCapTest,
                          ::testing::Values (CapCase { "Vst3", false, 24.0, 26.0 }, CapCase { "Lv2", true, 0.0, 32.0 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
