#include "tests/sound/CleanSound.h"
#include "tests/sound/Performance.h"

#include <cmath>

namespace zel::test
{
namespace
{
constexpr auto rate = static_cast<juce::int64> (48000);

// The stretch after a change must bend no more than this many times as sharply as the
// signal did before it: a step at a block edge or a voice cut dead bends 20 to 300 times.
constexpr float bendAllowance = 3.0f;

void expectNoStep (const juce::AudioBuffer<float>& audio, juce::int64 at, int after)
{
    const auto position = static_cast<int> (at);
    const float before = largestBend (audio, position - static_cast<int> (rate / 5), position - 2);
    const float around = largestBend (audio, position - 2, position + after);
    ASSERT_GT (before, 0.0f) << "the signal is silent before the change";
    EXPECT_LT (around, bendAllowance * before) << "at sample " << at << ", the signal otherwise bends by " << before;
}
} // namespace

std::unique_ptr<juce::AudioProcessor> CleanSoundTest::prepared (int blockSize, int numOutputs) const
{
    auto instrument = GetParam().make();
    if (instrument == nullptr)
    {
        ADD_FAILURE() << "no instrument";
        return nullptr;
    }
    if (numOutputs == 1 && ! instrument->setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::mono()))
    {
        ADD_FAILURE() << "a mono output was refused";
        return nullptr;
    }
    instrument->setNonRealtime (true);
    instrument->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instrument->prepareToPlay (sampleRate, blockSize);
    return instrument;
}

// Four-note chords a second apart on Dark Choir: its 5 s release keeps all eight
// voices busy, so the third chord takes four of them over.
TEST_P (CleanSoundTest, StolenVoicesFadeOut)
{
    constexpr int darkChoir = 1;
    for (const int blockSize : { 64, 512, 4096 })
        for (const bool atBlockEnd : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "blocks of " << blockSize << (atBlockEnd ? ", steal at a block's last sample" : ", steal at a block's first sample"));
            const auto instrument = prepared (blockSize);
            ASSERT_NE (instrument, nullptr);
            instrument->setCurrentProgram (darkChoir);

            // The steal lands on a block's first or last sample near 2 s.
            const auto steal = (2 * rate / blockSize) * blockSize + (atBlockEnd ? blockSize - 1 : 0);
            Performance performance;
            performance.chord (0, { 48, 55, 60, 64 });
            performance.release (steal / 2, { 48, 55, 60, 64 });
            performance.chord (steal / 2, { 50, 57, 62, 65 });
            performance.release (steal, { 50, 57, 62, 65 });
            performance.chord (steal, { 52, 59, 64, 67 });
            const auto audio = play (*instrument, performance, steal + rate / 2, blockSize);

            expectNoStep (audio, steal, static_cast<int> (rate / 100));
        }
}

// A change of timbre or space while a chord holds reaches the sound over 20 ms.
TEST_P (CleanSoundTest, AutomationGlides)
{
    struct Step
    {
        const char* name;
        float from, to;
    };
    for (const auto& step : { Step { "Brightness", 0.2f, 0.5f }, Step { "Odd/Even", 0.0f, 1.0f }, Step { "Space", 1.0f, 0.0f }, Step { "Space", 0.0f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << step.name << " from " << step.from << " to " << step.to);
        const auto instrument = prepared (512);
        ASSERT_NE (instrument, nullptr);
        ASSERT_NE (findParameter (*instrument, step.name), nullptr);

        constexpr auto change = 2 * rate - (2 * rate) % 512;
        Performance performance;
        performance.set (0, "Attack", 0.0f);
        performance.set (0, step.name, step.from);
        performance.chord (0, { 48, 55, 60, 64 });
        performance.set (change, step.name, step.to);
        const auto audio = play (*instrument, performance, change + rate / 2, 512);

        expectNoStep (audio, change, static_cast<int> (rate / 20));
    }
}

// Turning space off lets its return fade out and then empties the reverb:
// raising it again starts from silence, not from the old tail.
TEST_P (CleanSoundTest, SpaceOffFadesAndForgetsTheOldTail)
{
    const auto instrument = prepared (512);
    ASSERT_NE (instrument, nullptr);

    Performance performance;
    performance.set (0, "Space", 1.0f);
    performance.set (0, "Attack", 0.0f);
    performance.set (0, "Release", 0.0f);
    performance.chord (0, { 48, 55, 60, 64 });
    performance.release (rate / 2, { 48, 55, 60, 64 });
    performance.set (rate, "Space", 0.0f);
    performance.set (2 * rate, "Space", 1.0f);
    const auto audio = play (*instrument, performance, 3 * rate, 512);

    const auto spaceOff = static_cast<int> (rate - rate % 512 + 512);
    EXPECT_GT (audio.getMagnitude (spaceOff - 512, 512), 1e-3f) << "the tail rings until space goes";
    EXPECT_GT (audio.getMagnitude (spaceOff, 64), 0.0f) << "the return fades rather than stopping dead";
    expectNoStep (audio, spaceOff, static_cast<int> (rate / 20));
    // By then the DC blocker has come to rest too.
    const auto rested = static_cast<int> (rate * 9 / 5);
    EXPECT_EQ (audio.getMagnitude (rested, static_cast<int> (3 * rate) - rested), 0.0f) << "nothing left, nor when space returns";
}

// The biased drive leaves the waveform lopsided; the output stays centred on 0.
// A steady note (no drift, no detuning) keeps its offset still, and the DC
// blocker takes all of it; with its partials detuned, the drive's slow
// difference tones (well below 1 Hz) leave a wandering remainder, still some
// 40 dB below the offset the drive makes.
TEST_P (CleanSoundTest, HeldNoteAtFullDriveIsCentred)
{
    for (const bool steady : { true, false })
    {
        SCOPED_TRACE (steady ? "steady note" : "drifting, detuned note");
        const auto instrument = prepared (512);
        ASSERT_NE (instrument, nullptr);

        Performance performance;
        performance.set (0, "Drive", 1.0f);
        performance.set (0, "Attack", 0.0f);
        if (steady)
        {
            performance.set (0, "Motion", 0.0f);
            performance.set (0, "Shimmer", 0.0f);
        }
        performance.chord (0, { 45 });
        const auto audio = play (*instrument, performance, 4 * rate, 512);

        ASSERT_GT (audio.getMagnitude (static_cast<int> (2 * rate), static_cast<int> (rate)), 0.1f);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_LT (std::abs (dcLevel (audio, channel, static_cast<int> (rate), static_cast<int> (4 * rate))), steady ? 1e-4 : 1e-3)
                << "channel " << channel;
    }
}

// A DAW's panic button: from the message's own sample on, nothing, even in a long block.
TEST_P (CleanSoundTest, AllSoundOffIsSilentFromItsSample)
{
    const auto instrument = prepared (4096);
    ASSERT_NE (instrument, nullptr);

    constexpr juce::int64 panic = 4 * 4096 + 1000;
    Performance performance;
    performance.set (0, "Space", 1.0f);
    performance.set (0, "Attack", 0.0f);
    performance.chord (0, { 48, 55, 60, 64 });
    performance.midi.emplace_back (panic, juce::MidiMessage::allSoundOff (1));
    const auto audio = play (*instrument, performance, 6 * 4096, 4096);

    EXPECT_GT (audio.getMagnitude (static_cast<int> (panic) - 100, 100), 1e-2f);
    EXPECT_EQ (audio.getMagnitude (static_cast<int> (panic), audio.getNumSamples() - static_cast<int> (panic)), 0.0f);
}

// Hosts that trust the reported tail must not cut what still sounds: the longest
// release, then the longest reverb decay down to -120 dB.
TEST_P (CleanSoundTest, ReportedTailCoversTheLongestRingingNote)
{
    const auto instrument = prepared (4096);
    ASSERT_NE (instrument, nullptr);
    const double tail = instrument->getTailLengthSeconds();
    EXPECT_GE (tail, 12.0 + 2.0 * 6.0);

    Performance performance;
    performance.set (0, "Release", 1.0f);
    performance.set (0, "Space", 1.0f);
    performance.chord (0, { 48, 55, 60, 64 });
    performance.release (2 * rate, { 48, 55, 60, 64 });
    const auto end = 2 * rate + static_cast<juce::int64> (tail * sampleRate);
    const auto audio = play (*instrument, performance, end, 4096);

    EXPECT_GT (audio.getMagnitude (static_cast<int> (2 * rate + 11 * rate), static_cast<int> (rate)), 1e-3f) << "the release is still sounding at 11 s";
    EXPECT_LT (audio.getMagnitude (static_cast<int> (end - rate / 10), static_cast<int> (rate / 10)), 1e-6f) << "below -120 dBFS when the tail ends";
}

// On a mono output the reverb takes the one channel and gives back the mean of its two sides.
TEST_P (CleanSoundTest, SpaceIsHeardOnAMonoOutput)
{
    const auto tailAfterRelease = [&] (float space) {
        const auto instrument = prepared (512, 1);
        if (instrument == nullptr)
            return -1.0f;
        Performance performance;
        performance.set (0, "Space", space);
        performance.set (0, "Attack", 0.0f);
        performance.set (0, "Release", 0.0f);
        performance.chord (0, { 48, 55, 60, 64 });
        performance.release (rate / 2, { 48, 55, 60, 64 });
        const auto audio = play (*instrument, performance, rate * 3 / 2, 512);
        return audio.getMagnitude (static_cast<int> (rate * 5 / 4), static_cast<int> (rate / 4));
    };

    EXPECT_EQ (tailAfterRelease (0.0f), 0.0f);
    EXPECT_GT (tailAfterRelease (0.8f), 1e-3f);
}
} // namespace zel::test
