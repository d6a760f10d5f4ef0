#include "tests/host/HostedPlugin.h"
#include "tools/host/BusArrangement.h"
#include "tools/host/Renderer.h"

#include <gtest/gtest.h>

namespace
{
using zel::test::loadBuiltPlugin;

struct LayoutCase
{
    const char* name;
    juce::AudioChannelSet output;
    bool accepted;
};

class BusLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (BusLayoutTest, IsAcceptedOnlyForMonoOrStereoOutput)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (zel::host::proposeOutputArrangement (*instance, GetParam().output), GetParam().accepted);
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          BusLayoutTest,
                          ::testing::Values (LayoutCase { "mono", juce::AudioChannelSet::mono(), true },
                                             LayoutCase { "stereo", juce::AudioChannelSet::stereo(), true },
                                             LayoutCase { "surround51", juce::AudioChannelSet::create5point1(), false },
                                             LayoutCase { "none", juce::AudioChannelSet::disabled(), false }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (HostedProcessingTest, DefaultsToOneStereoOutputNamedOutput)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getBusCount (true), 0);
}

class ChannelCountTest : public ::testing::TestWithParam<int>
{
};

TEST_P (ChannelCountTest, NotesInGiveFiniteSoundOnEveryChannel)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (zel::host::setOutputChannels (*instance, GetParam()).wasOk());

    const auto audio = zel::test::renderNotes (*instance, zel::test::testChord(), 2.0);

    ASSERT_EQ (audio.getNumChannels(), GetParam());
    ASSERT_EQ (audio.getNumSamples(), 96000);
    EXPECT_TRUE (zel::test::allFinite (audio));
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        EXPECT_GT (audio.getMagnitude (channel, 0, audio.getNumSamples()), 0.01f) << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (BuiltBundle, ChannelCountTest, ::testing::Values (1, 2));

TEST (HostedProcessingTest, NoNotesGiveSilenceAfterTheFirstSample)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    const auto audio = zel::test::renderNotes (*instance, {}, 1.0);

    EXPECT_EQ (audio.getMagnitude (1, audio.getNumSamples() - 1), 0.0f);
}

class TailTest : public ::testing::TestWithParam<double>
{
};

TEST_P (TailTest, IsEightSecondsWhateverTheRateAndRelease)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    zel::test::setParameter (*instance, "release", "12");

    instance->prepareToPlay (GetParam(), zel::test::testBlockSize);
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 8.0);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (BuiltBundle, TailTest, ::testing::Values (44100.0, 48000.0, 96000.0));
} // namespace
