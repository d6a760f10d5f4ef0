/*
 * Checks that the processor's shortcut for silent blocks changes no output bit. Each block sends
 * the same MIDI to a PadProcessor and to FullProcessing, which always renders the voices and its
 * own master chain, and the two buffers are compared byte for byte. Blocks run in order, and the
 * pending MIDI is copied to both sides before it is cleared. The one test walks through a ringing
 * tail, All Sound Off, parameter glides and a note placed mid-block, at four rates and block
 * sizes.
 */
#include "plugin/PadSound.h"
#include "plugin/PadVoice.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/SetParameter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The processor's block loop without its shortcut for silence: the voices and
// a master chain of their own over every block, reading the processor's parameters.
class FullProcessing
{
public:
    explicit FullProcessing (PadProcessor& processor)
        : params (processor.voiceParams),
          chain (*processor.apvts.getRawParameterValue ("space"),
                 *processor.apvts.getRawParameterValue ("drive"),
                 *processor.apvts.getRawParameterValue ("volume"))
    {
        // There is one PadSound and PadProcessor::numVoices voices sharing params. Stealing is on,
        // so a note beyond the last free voice takes over a busy voice instead of being ignored.
        synth.addSound (new PadSound());
        for (int i = 0; i < PadProcessor::numVoices; ++i)
            synth.addVoice (new PadVoice (&params));
        synth.setNoteStealingEnabled (true);
    }

    void prepare (double sampleRate, int blockSize)
    {
        synth.setCurrentPlaybackSampleRate (sampleRate);
        // Each voice gets the rate through its own prepare as well as through the synth.
        for (int i = 0; i < synth.getNumVoices(); ++i)
            static_cast<PadVoice*> (synth.getVoice (i))->prepare (sampleRate);
        chain.prepare (sampleRate, blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        // Flushing denormals matters here: a decaying tail computed with and without flushing
        // could differ in its last bits.
        const juce::ScopedNoDenormals noDenormals;
        // The synth adds into the buffer, and a new AudioBuffer's samples are not set, so
        // rendering has to start from zeros.
        buffer.clear();
        synth.beginBlock();
        synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
        chain.process (buffer, buffer.getNumSamples(), 2, synth.getSoundOffs());
    }

private:
    VoiceParams params;
    PadSynthesiser synth;
    MasterChain chain;
};

// Block sizes range from 64 to 4096 and include 1000, which is no power of two; rates range from
// 22.05 to 96 kHz.
struct IdleCase
{
    double sampleRate;
    int blockSize;
};

class IdleTest : public ::testing::TestWithParam<IdleCase>
{
protected:
    void SetUp() override
    {
        // The rate details are set as well as prepareToPlay, the way a host sets up before the
        // first block.
        processor.setRateAndBufferSizeDetails (GetParam().sampleRate, GetParam().blockSize);
        processor.prepareToPlay (GetParam().sampleRate, GetParam().blockSize);
        full.prepare (GetParam().sampleRate, GetParam().blockSize);
        // A short release keeps tails brief, so the wait for rest below fits well inside its 20 s
        // limit.
        set ("release", 0.05f);
    }

    void set (const char* id, float value) { zel::test::setParameter (processor.apvts, id, value); }

    // One block through both, which must give the same bits.
    void block()
    {
        const int numSamples = GetParam().blockSize;
        juce::AudioBuffer<float> ours (2, numSamples), theirs (2, numSamples);
        // Each side gets its own copy of the pending events. The events are then cleared, so each
        // one reaches a single block.
        auto ourMidi = midi, theirMidi = midi;
        midi.clear();
        processor.processBlock (ours, ourMidi);
        full.process (theirs, theirMidi);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (ours.getReadPointer (c), theirs.getReadPointer (c), sizeof (float) * static_cast<size_t> (numSamples)), 0)
                << "channel " << c << " differs in the block from sample " << samplesRun;
        samplesRun += numSamples;
    }

    void run (double seconds)
    {
        // Only whole blocks run, so the time rounds up to a block: 0.5 s at 44.1 kHz is 22050
        // samples, which takes 44 blocks of 512, or 22528 samples. The end is counted from
        // samplesRun, so later calls carry on from there. The loop stops after a fatal failure, so
        // a mismatch is reported once.
        for (auto end = samplesRun + static_cast<juce::int64> (seconds * GetParam().sampleRate); samplesRun < end && ! HasFatalFailure();)
            block();
    }

    bool resting() { return processor.masterChain.restsOnSilence(); }

    PadProcessor processor;
    // This member is declared after processor because members initialise in declaration order, and
    // FullProcessing reads the processor's parameters.
    FullProcessing full { processor };
    juce::MidiBuffer midi;
    juce::int64 samplesRun = 0;
};

TEST_P (IdleTest, SkippingSilenceGivesTheSameBitsAsWorkingItOut)
{
    EXPECT_TRUE (resting()) << "a prepared instance starts at rest";
    run (0.5);

    // A note that ends, and its tail ringing on until it falls silent by itself.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 3);
    // Both note-ons fall in the same block at offsets 3 and 0; MidiBuffer keeps events ordered by
    // sample position.
    midi.addEvent (juce::MidiMessage::noteOn (1, 79, 0.5f), 0);
    run (0.5);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 1);
    midi.addEvent (juce::MidiMessage::noteOff (1, 79), 2);
    // 3 s after the note-offs, the chain must still be ringing.
    run (3.0);
    EXPECT_FALSE (resting()) << "the tail still rings";
    const auto ringing = samplesRun;
    // Blocks run until the chain rests, for at most 20 s past this point, and every one of them is
    // still compared bit for bit.
    while (! resting() && samplesRun < ringing + static_cast<juce::int64> (20.0 * GetParam().sampleRate) && ! HasFatalFailure())
        block();
    ASSERT_TRUE (resting()) << "the tail never ended";
    run (0.5);

    // All Sound Off cuts a tail: at rest from the next block on.
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.7f), 0);
    run (0.3);
    // All Sound Off arrives at sample 5 of a block, while the note is still held.
    midi.addEvent (juce::MidiMessage::allSoundOff (1), 5);
    run (0.1);
    EXPECT_TRUE (resting());
    run (1.0);

    // Woken by parameters: volume and drive glide, space changes the resting reverb.
    set ("volume", -3.0f);
    set ("drive", 0.6f);
    set ("space", 0.9f);
    // Setting the values wakes the chain at once, before any block runs.
    EXPECT_FALSE (resting());
    run (0.2);
    EXPECT_TRUE (resting()) << "back at rest once the glides end";
    run (0.5);

    // Woken by a note, inside a block, which ends and rings again.
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, 1.0f), GetParam().blockSize / 2);
    run (0.3);
    midi.addEvent (juce::MidiMessage::noteOff (1, 48), 0);
    run (2.0);
}

// Case names read like 44100HzIn512.
INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes, IdleTest,
                          ::testing::Values (IdleCase { 44100.0, 512 }, IdleCase { 48000.0, 64 }, IdleCase { 96000.0, 1000 },
                                             IdleCase { 22050.0, 4096 }),
                          [] (const auto& info) { return std::to_string (static_cast<int> (info.param.sampleRate)) + "HzIn" + std::to_string (info.param.blockSize); });
} // namespace
