#include "plugin/PadSound.h"
#include "plugin/PadVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace
{
// One voice in a synthesiser of its own, with parameter values the test owns.
// Notes start through the synthesiser, which tracks whether the voice is busy;
// rendering calls the voice directly.
struct VoiceRig
{
    explicit VoiceRig (double sampleRate = 44100.0)
    {
        synth.addSound (new PadSound());
        synth.addVoice (new PadVoice (&params));
        synth.setCurrentPlaybackSampleRate (sampleRate);
        voice().prepare (sampleRate);
    }

    PadVoice& voice() { return *static_cast<PadVoice*> (synth.getVoice (0)); }

    void start (int note, float velocity) { synth.noteOn (1, note, velocity); }

    juce::AudioBuffer<float> render (int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();
        voice().renderNextBlock (buffer, 0, numSamples);
        return buffer;
    }

    std::atomic<float> bright { 0.5f }, motion { 0.5f }, shimmer { 0.4f }, odd { 0.5f };
    std::atomic<float> attack { 0.05f }, release { 0.05f };
    VoiceParams params { &bright, &motion, &shimmer, &odd, &attack, &release };
    juce::Synthesiser synth;
};

double magnitudeAt (const float* samples, int numSamples, double frequency, double sampleRate)
{
    std::complex<double> sum;
    for (int i = 0; i < numSamples; ++i)
        sum += static_cast<double> (samples[i]) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);
    return std::abs (sum) / numSamples;
}

bool buffersEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    return std::equal (a.getReadPointer (channel), a.getReadPointer (channel) + a.getNumSamples(), b.getReadPointer (channel));
}
} // namespace

TEST (PadVoice, SameNoteStartsIdenticallyWhateverCameBefore)
{
    VoiceRig first, second;
    first.start (60, 0.8f);

    // The second voice has a history: another note, rendered and cut off, its fade dropped.
    second.start (72, 0.3f);
    second.render (1000);
    second.voice().stopNote (0.0f, false);
    second.voice().dropFade();
    second.start (60, 0.8f);

    const auto a = first.render (4096);
    const auto b = second.render (4096);
    EXPECT_TRUE (buffersEqual (a, b, 0));
    EXPECT_TRUE (buffersEqual (a, b, 1));

    VoiceRig other;
    other.start (61, 0.8f);
    EXPECT_FALSE (buffersEqual (a, other.render (4096), 0));
}

TEST (PadVoice, VelocitySetsLevelFromPointThreeToOne)
{
    VoiceRig loud, quiet;
    loud.start (57, 1.0f);
    quiet.start (57, 0.0f);
    const auto a = loud.render (2048);
    const auto b = quiet.render (2048);

    double ratioSum = 0.0;
    int count = 0;
    for (int i = 100; i < 2048; ++i)
        if (std::abs (a.getSample (0, i)) > 1e-3f)
        {
            ratioSum += b.getSample (0, i) / a.getSample (0, i);
            ++count;
        }
    ASSERT_GT (count, 1000);
    EXPECT_NEAR (ratioSum / count, 0.3, 1e-5);
}

TEST (PadVoice, RendersOnlyPartialsBelowTheLimit)
{
    constexpr double sampleRate = 44100.0;
    constexpr int numSamples = 1 << 14;
    VoiceRig rig (sampleRate);
    rig.shimmer = 0.0f;
    rig.start (108, 1.0f);
    rig.render (4096); // past the attack
    const auto buffer = rig.render (numSamples);

    const double fundamental = 440.0 * std::pow (2.0, (108 - 69) / 12.0);
    const float* left = buffer.getReadPointer (0);
    const double partial4 = magnitudeAt (left, numSamples, 4 * fundamental, sampleRate);
    const double partial5 = magnitudeAt (left, numSamples, 5 * fundamental, sampleRate);
    EXPECT_GT (partial4, 1e-3);
    EXPECT_LT (partial5, partial4 * 1e-3);
}

TEST (PadVoice, NoteAboveTheLimitIsSilentButFreedAfterRelease)
{
    VoiceRig rig (8000.0); // limit 3600 Hz: note 127 (about 12.5 kHz) has no partial below it
    rig.start (127, 1.0f);
    const auto held = rig.render (800);
    EXPECT_EQ (held.getMagnitude (0, 800), 0.0f);
    EXPECT_TRUE (rig.voice().isVoiceActive());

    rig.voice().stopNote (0.0f, true);
    rig.render (800); // release 0.05 s = 400 samples
    EXPECT_FALSE (rig.voice().isVoiceActive());
}

TEST (PadVoice, OutputBufferChannels)
{
    VoiceRig stereo, mono, wide;
    for (auto* rig : { &stereo, &mono, &wide })
        rig->start (64, 0.7f);

    const auto s = stereo.render (2048, 2);
    const auto m = mono.render (2048, 1);
    juce::AudioBuffer<float> w (3, 2048);
    w.clear();
    std::fill (w.getWritePointer (2), w.getWritePointer (2) + 2048, 0.25f);
    wide.voice().renderNextBlock (w, 0, 2048);

    EXPECT_TRUE (buffersEqual (s, m, 0)) << "a mono buffer gets the left bank";
    EXPECT_FALSE (std::equal (s.getReadPointer (0), s.getReadPointer (0) + 2048, s.getReadPointer (1)));
    EXPECT_TRUE (buffersEqual (s, w, 0));
    EXPECT_TRUE (buffersEqual (s, w, 1));
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (w.getSample (2, i), 0.25f);
}

TEST (PadVoice, AddsIntoTheBufferAtTheGivenOffset)
{
    VoiceRig a, b;
    a.start (50, 0.5f);
    b.start (50, 0.5f);
    const auto reference = a.render (512);

    juce::AudioBuffer<float> buffer (2, 612);
    for (int c = 0; c < 2; ++c)
        std::fill (buffer.getWritePointer (c), buffer.getWritePointer (c) + 612, 1.0f);
    b.voice().renderNextBlock (buffer, 100, 512);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 1.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (0, 100 + i), 1.0f + reference.getSample (0, i));
}

TEST (PadVoice, ReleaseDuringAttackFadesInLevelTimesRelease)
{
    constexpr double sampleRate = 10000.0;
    VoiceRig rig (sampleRate);
    rig.attack = 1.0f;
    rig.release = 1.0f;
    rig.start (48, 1.0f);
    rig.render (5000); // envelope at 0.5
    rig.voice().stopNote (0.0f, true);

    rig.render (4900);
    EXPECT_TRUE (rig.voice().isVoiceActive()) << "still fading after 0.49 s";
    rig.render (200);
    EXPECT_FALSE (rig.voice().isVoiceActive()) << "gone after 0.51 s, not after the full second";
}

// The synthesiser stops a voice without tail-off when it takes it over for a new
// note: the voice is free at once, and the old note fades out over 5 ms rather
// than stopping dead. All Sound Off drops the fade too.
TEST (PadVoice, StopWithoutTailOffFreesAtOnceAndFadesOverFiveMilliseconds)
{
    for (const bool dropped : { false, true })
    {
        VoiceRig rig;
        rig.start (60, 1.0f);
        rig.render (1000);
        rig.voice().stopNote (0.0f, false);
        EXPECT_FALSE (rig.voice().isVoiceActive());
        if (dropped)
            rig.voice().dropFade();

        const auto after = rig.render (512);
        constexpr int fadeLength = 220; // floor (0.005 * 44100)
        if (dropped)
        {
            EXPECT_EQ (after.getMagnitude (0, 512), 0.0f);
            continue;
        }
        EXPECT_GT (after.getMagnitude (0, 40), 4.0f * after.getMagnitude (fadeLength - 40, 40)) << "falling";
        EXPECT_GT (after.getMagnitude (fadeLength - 40, 40), 0.0f);
        EXPECT_EQ (after.getMagnitude (fadeLength, 512 - fadeLength), 0.0f);
    }
}

TEST (PadVoice, EmptyRenderFreesAnIdleVoice)
{
    VoiceRig rig;
    rig.start (60, 1.0f);
    rig.voice().stopNote (0.0f, true);
    rig.render (0);
    EXPECT_TRUE (rig.voice().isVoiceActive()) << "release still running";
    rig.render (44100);
    EXPECT_FALSE (rig.voice().isVoiceActive());
}

// What each timbre control does to the sound, measured from the spectrum of one
// note (130.8 Hz, so all sixteen partials sound) after its attack.
namespace
{
constexpr double timbreRate = 44100.0;
constexpr int timbreNote = 48;
constexpr int timbreWindow = 1 << 15;
const double timbreFundamental = 440.0 * std::pow (2.0, (timbreNote - 69) / 12.0);

// With a Hann window, so that the loud low partials do not leak into the probes of quiet high ones.
double windowedMagnitudeAt (const float* samples, int numSamples, double frequency, double sampleRate)
{
    std::complex<double> sum;
    for (int i = 0; i < numSamples; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / numSamples);
        sum += window * static_cast<double> (samples[i]) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);
    }
    return std::abs (sum) / numSamples;
}

struct TimbreSettings
{
    float bright = 0.5f, motion = 0.0f, shimmer = 0.0f, odd = 0.5f;
};

// Each partial's magnitude on one channel, probed at its frequency times `detune`
// (of partial k: a function of k), over a window starting `from` seconds in.
std::vector<double> partialMagnitudes (const TimbreSettings& settings, int channel, double from, const std::function<double (int)>& detune)
{
    VoiceRig rig (timbreRate);
    rig.bright = settings.bright;
    rig.motion = settings.motion;
    rig.shimmer = settings.shimmer;
    rig.odd = settings.odd;
    rig.release = 12.0f;
    rig.start (timbreNote, 1.0f);
    for (auto skipped = 0; skipped < static_cast<int> (from * timbreRate); skipped += 4096)
        rig.render (4096);

    const auto buffer = rig.render (timbreWindow);
    std::vector<double> magnitudes;
    for (int k = 1; k <= PadVoice::maxPartials; ++k)
        magnitudes.push_back (windowedMagnitudeAt (buffer.getReadPointer (channel), timbreWindow, k * timbreFundamental * detune (k), timbreRate));
    return magnitudes;
}

std::vector<double> partialMagnitudes (const TimbreSettings& settings, double from = 0.1)
{
    return partialMagnitudes (settings, 0, from, [] (int) { return 1.0; });
}
} // namespace

// Brightness is the rolloff: each partial k changes by the ratio of the bases to the power k - 1.
TEST (Timbre, BrightnessRaisesTheUpperPartials)
{
    const auto dark = partialMagnitudes ({ 0.1f });
    const auto bright = partialMagnitudes ({ 0.9f });
    const double baseRatio = (0.9 * 0.6 + 0.4) / (0.1 * 0.6 + 0.4);
    for (int k = 1; k <= 10; ++k)
    {
        const auto at = static_cast<size_t> (k - 1);
        EXPECT_NEAR (bright[at] / dark[at], std::pow (baseRatio, k - 1), 0.02 * std::pow (baseRatio, k - 1)) << "partial " << k;
    }
}

// Odd/Even weighs the even partials from 0.4 (at 0) to 1 (at 1) and leaves the odd ones alone.
TEST (Timbre, OddEvenMovesTheEvenPartialsAgainstTheOdd)
{
    const auto oddOnly = partialMagnitudes ({ 0.5f, 0.0f, 0.0f, 0.0f });
    const auto even = partialMagnitudes ({ 0.5f, 0.0f, 0.0f, 1.0f });
    for (int k = 1; k <= 12; ++k)
    {
        const auto at = static_cast<size_t> (k - 1);
        EXPECT_NEAR (even[at] / oddOnly[at], k % 2 == 0 ? 2.5 : 1.0, 0.02) << "partial " << k;
    }
}

// Shimmer detunes partial k by 1 + k × 0.000375 at full setting, down on the left and up on
// the right: the first partial barely moves, the sixteenth by some 10 Hz.
TEST (Timbre, ShimmersDetuneGrowsWithThePartialNumber)
{
    const TimbreSettings full { 0.5f, 0.0f, 1.0f, 0.5f };
    const auto detune = [] (int k) { return 1.0 + k * 0.0015 * 0.25; };
    const auto leftAtDetuned = partialMagnitudes (full, 0, 0.1, [&] (int k) { return 1.0 / detune (k); });
    const auto rightAtDetuned = partialMagnitudes (full, 1, 0.1, detune);
    const auto leftAtHarmonic = partialMagnitudes (full, 0, 0.1, [] (int) { return 1.0; });

    EXPECT_NEAR (leftAtHarmonic[0] / leftAtDetuned[0], 1.0, 0.01) << "the first partial stays put";
    for (int k : { 8, 12, 16 })
    {
        const auto at = static_cast<size_t> (k - 1);
        EXPECT_LT (leftAtHarmonic[at], 0.1 * leftAtDetuned[at]) << "partial " << k << " moved off its harmonic";
        EXPECT_NEAR (rightAtDetuned[at] / leftAtDetuned[at], 1.0, 0.05) << "partial " << k << " moved as far up on the right";
    }
}

// Motion is the speed of each partial's level drift: at 0 the levels hold still.
TEST (Timbre, MotionZeroHoldsTheLevelsStill)
{
    const auto largestChange = [] (float motion) {
        const auto early = partialMagnitudes ({ 0.5f, motion }, 0.1);
        const auto late = partialMagnitudes ({ 0.5f, motion }, 8.0);
        double largest = 0.0;
        for (size_t at = 0; at < early.size(); ++at)
            largest = std::max (largest, std::abs (late[at] / early[at] - 1.0));
        return largest;
    };
    EXPECT_LT (largestChange (0.0f), 1e-3);
    EXPECT_GT (largestChange (1.0f), 0.02);
}
