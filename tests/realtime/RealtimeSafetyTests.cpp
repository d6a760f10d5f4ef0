/*
 * Runs PadProcessor::processBlock under AudioThreadWatch across sample rates and block sizes.
 * Between the watched blocks the tests feed notes, keyboard-state notes, All Notes Off, All Sound
 * Off and parameter changes. The output must stay finite, nothing may be allocated, and, where
 * locks can be counted, every locked mutex must lie inside the PadProcessor object itself. One
 * self-test checks that the watch sees a single malloc and a single lock. A parameterised test
 * plays a chord at many rates and block sizes until a full second of exact zeros follows, and
 * checks that no sample is ever subnormal.
 */
#include "tests/realtime/AudioThreadWatch.h"

#include "plugin/PluginProcessor.h"
#include "tests/support/SetParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Called between watched blocks, so whatever setting a parameter costs is never counted.
void set (PadProcessor& processor, const char* id, float value) { zel::test::setParameter (processor.apvts, id, value); }

struct BlockCheck
{
    bool finite = true;
    bool subnormal = false;
    bool silent = true;
};

// Scans every sample of every channel. "Silent" means every sample equals 0.0f exactly. A buffer
// with no samples reads as finite, not subnormal and silent.
BlockCheck inspect (const juce::AudioBuffer<float>& buffer)
{
    BlockCheck check;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float sample = buffer.getSample (c, i);
            check.finite &= std::isfinite (sample);
            check.subnormal |= std::fpclassify (sample) == FP_SUBNORMAL;
            check.silent &= sample == 0.0f;
        }
    return check;
}

// Room for every event a block of these tests carries, as a host's own MIDI buffer has.
juce::MidiBuffer reservedMidi()
{
    juce::MidiBuffer midi;
    // ensureSize takes a byte count, not a number of events.
    midi.ensureSize (4096);
    return midi;
}
} // namespace

TEST (AudioThread, ProcessBlockAllocatesNothingAndLocksOnlyTheFrameworksOwnMembers)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int blockSize : { 32, 512, 4096, 8192 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize));
            PadProcessor processor;
            // Set before prepareToPlay, as a host would.
            processor.setRateAndBufferSizeDetails (rate, blockSize);
            processor.prepareToPlay (rate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);
            auto midi = reservedMidi();

            size_t allocations = 0;
            // Starts true and is ANDed with each block's check, so one stray lock fails the whole
            // run.
            bool locksInsideProcessor = true;

            for (int block = 0; block < 64; ++block)
            {
                midi.clear();
                // Notes from the host, more than there are voices so that stealing happens,
                // and from the on-screen keyboard.
                if (block % 8 == 0)
                    for (int n = 0; n < 10; ++n)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * n + block % 5, (juce::uint8)100), n * blockSize / 11);
                // Five blocks later, (block - 5) % 5 picks the same notes: block 13 releases block
                // 8's notes, since both use 3.
                if (block % 8 == 5)
                    for (int n = 0; n < 10; ++n)
                        midi.addEvent (juce::MidiMessage::noteOff (1, 40 + 3 * n + (block - 5) % 5), blockSize - 1);
                // Sent through processor.keyboardState rather than the MIDI buffer.
                if (block == 20)
                    processor.keyboardState.noteOn (1, 80, 0.7f);
                if (block == 30)
                    processor.keyboardState.noteOff (1, 80, 0.0f);
                if (block == 40)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                // All Sound Off on channel 3, in mid-block. The check at block 45 requires the
                // whole next block to be silent.
                if (block == 44)
                    midi.addEvent (juce::MidiMessage::allSoundOff (3), blockSize / 2);
                // Parameters change on every block, outside the watch, so each watched block may
                // process fresh values.
                set (processor, "space", block < 50 ? 0.8f : 0.0f);
                set (processor, "drive", static_cast<float> (block % 7) / 6.0f);
                set (processor, "volume", block % 2 == 0 ? -20.0f : 3.0f);
                set (processor, "attack", block % 3 == 0 ? 0.05f : 2.0f);

                AudioThreadWatch::begin();
                processor.processBlock (buffer, midi);
                AudioThreadWatch::end();

                allocations += AudioThreadWatch::allocations();
                // The range is the processor object's own bytes. A mutex held by one of its
                // members passes; a mutex on the heap or a global one fails.
                locksInsideProcessor &= AudioThreadWatch::allLocksWithin (&processor, sizeof (PadProcessor));
                ASSERT_TRUE (inspect (buffer).finite);
                if (block == 45)
                {
                    EXPECT_TRUE (inspect (buffer).silent) << "the block after All Sound Off";
                }
            }

            EXPECT_EQ (allocations, 0u);
            if (AudioThreadWatch::canCountLocks())
            {
                EXPECT_TRUE (locksInsideProcessor) << "a lock other than the synthesiser's or the keyboard state's";
            }
        }
}

TEST (AudioThread, WatchSeesAllocationsAndLocks)
{
    // Static and volatile, so the malloc under watch is not optimised away.
    static void* volatile sink = nullptr;
    AudioThreadWatch::begin();
    sink = std::malloc (100);
    std::free (sink);
    AudioThreadWatch::end();
    EXPECT_EQ (AudioThreadWatch::allocations(), 1u);

    if (AudioThreadWatch::canCountLocks())
    {
        // A separate object, whose range cannot contain the CriticalSection's mutex.
        std::array<char, 64> outside {};
        juce::CriticalSection lock;
        AudioThreadWatch::begin();
        {
            // Locked and released inside the watch. The test expects exactly one counted lock,
            // whose mutex lies within the CriticalSection.
            const juce::ScopedLock held (lock);
        }
        AudioThreadWatch::end();
        EXPECT_EQ (AudioThreadWatch::locks(), 1u);
        EXPECT_TRUE (AudioThreadWatch::allLocksWithin (&lock, sizeof (lock)));
        EXPECT_FALSE (AudioThreadWatch::allLocksWithin (outside.data(), outside.size()));
    }
}

class EveryRate : public ::testing::TestWithParam<double>
{
};

// A chord, released, then nothing until its release and the reverb's decay have
// run out: the output must stay finite and never subnormal, nothing may be
// allocated in blocks of the announced size, and the tail must end in exact zeros.
TEST_P (EveryRate, EveryBlockSizePlaysAndFallsToExactSilence)
{
    const double rate = GetParam();
    // The odd sizes 1, 3 and 17 make block edges fall at uneven points in the envelope and the
    // reverb.
    for (int blockSize : { 1, 2, 3, 17, 64, 512, 4096, 8192 })
    {
        SCOPED_TRACE ("block " + juce::String (blockSize));
        PadProcessor processor;
        set (processor, "attack", 0.05f);
        set (processor, "release", 0.2f);
        set (processor, "space", 0.1f);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        auto midi = reservedMidi();
        // One second in samples. The release comes at half a second, and 40 seconds is the cap.
        const auto rateInSamples = static_cast<juce::int64> (rate);
        const juce::int64 releaseAt = rateInSamples / 2;
        const juce::int64 limit = 40 * rateInSamples;
        juce::int64 position = 0;
        juce::int64 silentSince = -1;
        size_t allocations = 0;
        bool heard = false;

        // Stops at the cap, or once one second has passed since the current run of silent blocks
        // began. At 48000 Hz with blocks of 512, a silence starting at position p ends the loop on
        // the first block at or past p + 48000.
        while (position < limit && (silentSince < 0 || position - silentSince < rateInSamples))
        {
            midi.clear();
            for (int note : { 45, 52, 57, 64 })
            {
                if (position == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)110), 0);
                // The note-off goes in the block that contains releaseAt. At 48000 Hz with blocks
                // of 512, releaseAt is 24000 and the block starting at 23552 gets offset 448.
                if (position <= releaseAt && releaseAt < position + blockSize)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), static_cast<int> (releaseAt - position));
            }

            AudioThreadWatch::begin();
            processor.processBlock (buffer, midi);
            AudioThreadWatch::end();
            allocations += AudioThreadWatch::allocations();

            const auto check = inspect (buffer);
            ASSERT_TRUE (check.finite) << "at sample " << position;
            ASSERT_FALSE (check.subnormal) << "at sample " << position;
            heard |= ! check.silent;
            // Any sound resets the silence, so only an unbroken run of silent blocks can end the
            // loop.
            if (! check.silent)
                silentSince = -1;
            else if (silentSince < 0)
                silentSince = position;
            position += blockSize;
        }

        EXPECT_TRUE (heard);
        EXPECT_EQ (allocations, 0u);
        // A negative value means the last block had sound, so the loop stopped at the 40-second
        // cap.
        EXPECT_GE (silentSince, 0) << "still not silent after 40 s";
    }
}

// Names each instance by its rate as an integer, such as "44100Hz".
INSTANTIATE_TEST_SUITE_P (CommonRates,
                          EveryRate,
                          ::testing::Values (22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0),
                          [] (const auto& info) { return std::to_string (static_cast<int> (info.param)) + "Hz"; });
