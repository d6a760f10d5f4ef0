#include "dsp/Random48.h"
#include "plugin/PadSound.h"
#include "plugin/PadVoice.h"
#include "tests/reference/ReferenceVoice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// The optimised voice and the plain one, each in a synthesiser of its own,
// reading the same parameter values.
struct VoicePair
{
    explicit VoicePair (double sampleRate)
    {
        ours.addSound (new PadSound());
        ours.addVoice (new PadVoice (&params));
        theirs.addSound (new PadSound());
        theirs.addVoice (new zel::reference::ReferenceVoice (&params));
        prepare (sampleRate);
    }

    void prepare (double sampleRate)
    {
        ours.setCurrentPlaybackSampleRate (sampleRate);
        theirs.setCurrentPlaybackSampleRate (sampleRate);
        static_cast<PadVoice*> (ours.getVoice (0))->prepare (sampleRate);
        static_cast<zel::reference::ReferenceVoice*> (theirs.getVoice (0))->prepare (sampleRate);
    }

    void start (int note, float velocity)
    {
        ours.noteOn (1, note, velocity);
        theirs.noteOn (1, note, velocity);
    }

    void stop()
    {
        ours.noteOff (1, note(), 0.0f, true);
        theirs.noteOff (1, note(), 0.0f, true);
    }

    int note() { return ours.getVoice (0)->getCurrentlyPlayingNote(); }

    // Renders in blocks of the given sizes and expects the very same bits.
    void renderAndCompare (int numSamples, std::initializer_list<int> blockSizes)
    {
        for (auto size = blockSizes.begin(); numSamples > 0; ++size)
        {
            if (size == blockSizes.end())
                size = blockSizes.begin();
            const int count = std::min (numSamples, *size);
            juce::AudioBuffer<float> a (2, count), b (2, count);
            a.clear();
            b.clear();
            ours.getVoice (0)->renderNextBlock (a, 0, count);
            theirs.getVoice (0)->renderNextBlock (b, 0, count);
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * static_cast<size_t> (count)), 0)
                    << "channel " << c << " differs within samples " << rendered << " to " << rendered + count;
            rendered += count;
            numSamples -= count;
        }
    }

    std::atomic<float> bright { 0.5f }, motion { 0.5f }, shimmer { 0.4f }, odd { 0.5f };
    std::atomic<float> attack { 0.3f }, release { 0.4f };
    VoiceParams params { &bright, &motion, &shimmer, &odd, &attack, &release };
    juce::Synthesiser ours, theirs;
    juce::int64 rendered = 0;
};

struct VoiceCase
{
    int note;
    double sampleRate;
    float bright, motion, shimmer, odd;
};

class VoiceMatchTest : public ::testing::TestWithParam<VoiceCase>
{
};

TEST_P (VoiceMatchTest, GivesTheSameBitsAsThePlainArithmetic)
{
    const auto& c = GetParam();
    VoicePair pair (c.sampleRate);
    pair.bright = c.bright;
    pair.motion = c.motion;
    pair.shimmer = c.shimmer;
    pair.odd = c.odd;

    pair.start (c.note, 0.7f);
    pair.renderAndCompare (static_cast<int> (c.sampleRate * 3), { 512, 1, 64, 3, 4096, 17 });
    pair.stop();
    pair.renderAndCompare (static_cast<int> (c.sampleRate * 0.5), { 333 });
}

// Notes across the keyboard (from all sixteen partials down to none below the
// limit), every control at its ends, at the rates hosts use.
INSTANTIATE_TEST_SUITE_P (Voices, VoiceMatchTest,
                          ::testing::Values (VoiceCase { 21, 44100.0, 0.5f, 0.5f, 0.4f, 0.5f },
                                             VoiceCase { 60, 48000.0, 0.5f, 0.5f, 0.4f, 0.5f },
                                             VoiceCase { 69, 44100.0, 1.0f, 1.0f, 1.0f, 1.0f },
                                             VoiceCase { 84, 96000.0, 0.0f, 0.0f, 0.0f, 0.0f },
                                             VoiceCase { 108, 44100.0, 1.0f, 1.0f, 0.0f, 0.0f },
                                             VoiceCase { 127, 192000.0, 0.0f, 1.0f, 1.0f, 1.0f },
                                             VoiceCase { 127, 22050.0, 0.5f, 0.5f, 0.5f, 0.5f },
                                             VoiceCase { 33, 22050.0, 0.2f, 1.0f, 0.7f, 0.9f }));

TEST (VoiceMatch, HoldsTheSameBitsThroughMovingControlsAndARateChange)
{
    VoicePair pair (44100.0);
    pair.start (76, 1.0f);
    juce::Random random (42);
    for (int step = 0; step < 40; ++step)
    {
        pair.bright = random.nextFloat();
        pair.motion = random.nextFloat();
        pair.shimmer = random.nextFloat();
        pair.odd = random.nextFloat();
        pair.renderAndCompare (1000 + random.nextInt (3000), { 128, 7 });
        if (step == 20)
            pair.prepare (96000.0); // partials that sat above the limit start to sound
    }
}

TEST (VoiceMatch, HoldsTheSameBitsThroughAMinuteOfDrift)
{
    VoicePair pair (48000.0);
    pair.motion = 1.0f;
    pair.start (45, 0.9f);
    pair.renderAndCompare (48000 * 60, { 4096 });
}
// Brightness and Odd/Even glide into the sounding note, a new change restarting
// the glide from wherever it stands.
TEST (VoiceMatch, GlidesTimbreChangesWithTheSameBits)
{
    VoicePair pair (48000.0);
    pair.start (52, 0.8f);
    pair.renderAndCompare (2000, { 512 });
    juce::Random random (5);
    for (int step = 0; step < 30; ++step)
    {
        pair.bright = random.nextFloat();
        pair.odd = random.nextFloat();
        pair.renderAndCompare (step % 3 == 0 ? 2000 : 1 + random.nextInt (400), { 7, 128, 1 });
    }
}

// A single voice is taken over by every new note: the old note fades under the
// new one, and a steal during a fade cuts the older fade.
TEST (VoiceMatch, FadesStolenNotesWithTheSameBits)
{
    VoicePair pair (44100.0);
    pair.start (60, 0.9f);
    pair.renderAndCompare (20000, { 512 });
    pair.start (67, 0.5f);
    pair.renderAndCompare (100, { 1, 17, 64 });
    pair.bright = 0.1f;
    pair.start (43, 1.0f);
    pair.renderAndCompare (5000, { 3, 128 });
    pair.stop();
    pair.renderAndCompare (1000, { 100 });
    pair.start (48, 0.3f); // taken over during its release
    pair.start (50, 0.3f); // and again before it has sounded: nothing to fade
    pair.renderAndCompare (2000, { 4096 });
}

// The voices' own generator against the framework's, draw for draw.
TEST (Random48, DrawsWhatTheFrameworksRandomDraws)
{
    for (juce::int64 seed : { juce::int64 { 0 }, juce::int64 { 21 } * 15485863, juce::int64 { 127 } * 15485863, juce::int64 { 0x7fffffffffff } })
    {
        juce::Random framework (seed);
        zel::Random48 ours;
        ours.setSeed (seed);
        for (int i = 0; i < 3000; ++i)
        {
            switch (i % 3)
            {
                case 0: ASSERT_EQ (ours.nextDouble(), framework.nextDouble()) << "seed " << seed << ", draw " << i; break;
                case 1: ASSERT_EQ (ours.nextFloat(), framework.nextFloat()) << "seed " << seed << ", draw " << i; break;
                default: ASSERT_EQ (static_cast<int> (ours.nextBits()), framework.nextInt()) << "seed " << seed << ", draw " << i; break;
            }
        }
        EXPECT_EQ (static_cast<juce::int64> (ours.getState()), framework.getSeed());
    }
}
} // namespace
