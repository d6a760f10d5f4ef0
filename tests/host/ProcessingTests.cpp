/*
 * Tests how a freshly loaded build of the plug-in processes audio when hosted in process: which
 * output bus layouts it takes, sound on one or two channels, exact silence with no notes, volume
 * as the last gain stage, all-sound-off and the reported tail length. Every test loads its own
 * instance through loadBuiltPlugin, so no setting carries over between tests. Rendering goes
 * through renderNotes, or directly through prepareToPlay and processBlock where the timing of
 * individual blocks matters.
 */
#include "tests/host/BusArrangement.h"
#include "tests/host/HostedPlugin.h"
#include "tools/host/Renderer.h"

#include <gtest/gtest.h>

namespace
{
using zel::test::loadBuiltPlugin;

// name becomes the test suffix; accepted is what proposeOutputArrangement is expected to return
// for output.
struct LayoutCase
{
    const char* name;
    juce::AudioChannelSet output;
    bool accepted;
};

class BusLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

// The second check needs the bus to be stereo after any proposal, so even an accepted mono
// proposal must leave the current layout unchanged.
TEST_P (BusLayoutTest, IsAcceptedOnlyForMonoOrStereoOutput)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (zel::test::proposeOutputArrangement (*instance, GetParam().output), GetParam().accepted);
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

// Mono and stereo are accepted, 5.1 and a disabled bus refused; the lambda names each case by its
// name field.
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

// 96000 samples for 2.0 seconds means the render runs at 48 kHz; each channel is checked on its
// own, so a mono render and both stereo sides must each carry sound.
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

struct StartSetting
{
    const char* name;
    const char* drive;
    const char* volume;
};

class CleanStartTest : public ::testing::TestWithParam<StartSetting>
{
};

// A host prepares before every bounce: without a resting start the drive clicked and the
// first 20 ms played at unity gain.
TEST_P (CleanStartTest, NoNotesGiveExactSilenceFromTheFirstSample)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    zel::test::setParameter (*instance, "drive", GetParam().drive);
    zel::test::setParameter (*instance, "volume", GetParam().volume);

    // Two renders on the same instance: the second bounce comes after the first has run, so
    // silence must hold on a re-prepare too, not only on a fresh load.
    for (int prepare = 0; prepare < 2; ++prepare)
    {
        const auto audio = zel::test::renderNotes (*instance, {}, 0.1);
        EXPECT_EQ (audio.getMagnitude (0, audio.getNumSamples()), 0.0f) << "prepare " << prepare;
    }
}

// Three drive amounts, each at the quietest and the loudest volume tested.
INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          CleanStartTest,
                          ::testing::Values (StartSetting { "drive0AtMinus60dB", "0", "-60" },
                                             StartSetting { "drive10AtMinus60dB", "0.1", "-60" },
                                             StartSetting { "drive100AtMinus60dB", "1", "-60" },
                                             StartSetting { "drive0AtPlus6dB", "0", "6" },
                                             StartSetting { "drive10AtPlus6dB", "0.1", "6" },
                                             StartSetting { "drive100AtPlus6dB", "1", "6" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (HostedProcessingTest, AFreshInstancePlaysAtItsVolumeFromTheFirstSample)
{
    // Each render loads its own instance so both start from the same state; ASSERT cannot be used
    // in a lambda that returns a buffer, so a failed load yields an empty buffer and the size
    // checks below fail.
    const auto render = [] (const char* volume) {
        const auto instance = loadBuiltPlugin();
        EXPECT_NE (instance, nullptr);
        if (instance == nullptr)
            return juce::AudioBuffer<float> {};
        zel::test::setParameter (*instance, "attack", "0.05");
        zel::test::setParameter (*instance, "volume", volume);
        return zel::test::renderNotes (*instance, zel::test::testChord(), 0.2);
    };
    const auto unity = render ("0");
    const auto quiet = render ("-60");
    ASSERT_EQ (quiet.getNumSamples(), unity.getNumSamples());
    ASSERT_GT (unity.getMagnitude (0, unity.getNumSamples()), 0.01f);

    // Volume is the last stage: every sample at -60 dB is the 0 dB sample times 0.001.
    const float gain = juce::Decibels::decibelsToGain (-60.0f);
    // Exact float equality: -60 dB converts to a gain of 0.001, and the test requires each quiet
    // sample to equal the same multiplication of the unity sample; c < 2 relies on the stereo
    // default layout.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < unity.getNumSamples(); ++i)
            ASSERT_EQ (quiet.getSample (c, i), unity.getSample (c, i) * gain) << "channel " << c << " sample " << i;
}

// A DAW's panic button: every voice, the reverb's tail and the drive's memory go at once.
TEST (HostedProcessingTest, AllSoundOffSilencesFromTheNextBlockOn)
{
    // A 12 s release and full space keep the sound ringing long past block 20, so silence
    // afterwards can only come from the all-sound-off message.
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    zel::test::setParameter (*instance, "release", "12");
    zel::test::setParameter (*instance, "space", "1");
    zel::test::setParameter (*instance, "attack", "0.05");

    constexpr int blockSize = zel::test::testBlockSize;
    instance->prepareToPlay (zel::test::testSampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Notes start at sample 0 of block 0; all-sound-off arrives at sample 100 of block 20 on MIDI
    // channel 2, while the notes went to channel 1.
    for (int block = 0; block < 40; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            for (int note : { 48, 55, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
        if (block == 20)
            midi.addEvent (juce::MidiMessage::allSoundOff (2), 100);
        buffer.clear();
        instance->processBlock (buffer, midi);

        EXPECT_TRUE (zel::test::allFinite (buffer));
        // Only the first 100 samples are checked, those before the message, so blocks 19 and 20
        // prove sound was still playing when it arrived.
        if (block >= 19 && block <= 20)
        {
            EXPECT_GT (buffer.getMagnitude (0, 100), 0.0f) << "block " << block;
        }
        if (block > 20)
        {
            ASSERT_EQ (buffer.getMagnitude (0, blockSize), 0.0f) << "block " << block;
        }
    }
    instance->releaseResources();
}

class TailTest : public ::testing::TestWithParam<double>
{
};

// With a 12 s release the expected tail is 24 s at 44.1, 48 and 96 kHz alike, so the tail must not
// depend on the rate passed to prepareToPlay.
TEST_P (TailTest, IsTheLongestRingingWhateverTheRateAndRelease)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    zel::test::setParameter (*instance, "release", "12");

    instance->prepareToPlay (GetParam(), zel::test::testBlockSize);
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 24.0);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (BuiltBundle, TailTest, ::testing::Values (44100.0, 48000.0, 96000.0));
} // namespace
