/*
 * Drives PadProcessor's processBlock through the ProcessorTest fixture and checks the edges of its
 * block loop: silence without notes, host audio being overwritten, sample-accurate note starts,
 * on-screen keyboard notes merged into the MIDI, all-notes-off and all-sound-off, blocks longer
 * than the announced size, empty and channel-less buffers, and the eight-voice limit. Most tests
 * call prepare and then process one block before the block they check, so that the drive's one
 * nonzero sample after prepare is already spent.
 */
#include "tests/plugin/ProcessorFixture.h"
#include "tests/support/BufferChecks.h"

#include <cmath>

using zel::test::allFinite;
using zel::test::isSilentFrom;

using BlockLoop = ProcessorTest;

TEST_F (BlockLoop, SilenceWithoutNotes)
{
    prepare();
    // The drive's first sample after prepare averages over the step up from zero
    // history; every other sample of a note-free block is exactly zero.
    const auto first = process (512);
    // Sample 0 is skipped because of the drive's averaging; every later block is checked from
    // sample 0.
    EXPECT_TRUE (isSilentFrom (first, 1));
    for (int block = 0; block < 4; ++block)
        EXPECT_TRUE (isSilentFrom (process (512), 0));
}

TEST_F (BlockLoop, DiscardsWhateverTheHostLeftInTheBuffer)
{
    prepare();
    process (512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int c = 0; c < 2; ++c)
        std::fill (buffer.getWritePointer (c), buffer.getWritePointer (c) + 512, 0.5f);
    juce::MidiBuffer midi;
    // With no notes sounding, the 0.5 fill must be overwritten rather than added to, or it would
    // still be there.
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (isSilentFrom (buffer, 0));
}

TEST_F (BlockLoop, HostNoteSoundsFromItsSamplePositionAndLightsTheKey)
{
    prepare();
    process (512);
    // Note 60 at sample 200: samples 0 to 199 stay exactly zero and sample 200 is the first with
    // sound.
    const auto buffer = process (512, noteOn (60, 200));
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 60));

    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;
    EXPECT_NE (buffer.getSample (0, 200), 0.0f);
    EXPECT_TRUE (allFinite (buffer));
}

TEST_F (BlockLoop, OnScreenKeyboardNoteSoundsInTheNextBlock)
{
    prepare();
    process (512);
    // A note from the on-screen keyboard, not from the host; processBlock merges it into midi,
    // where the loop below looks for a note-on for 64.
    processor.keyboardState.noteOn (1, 64, 0.9f);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    processor.processBlock (buffer, midi);

    bool merged = false;
    for (const auto metadata : midi)
        merged |= metadata.getMessage().isNoteOn() && metadata.getMessage().getNoteNumber() == 64;
    EXPECT_TRUE (merged);
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);
}

TEST_F (BlockLoop, AllNotesOffReleasesKeysAndVoices)
{
    // Short envelope and no reverb keep the tail short enough for the few blocks that follow.
    set ("space", 0.0f);
    set ("release", 0.05f);
    set ("attack", 0.05f);
    prepare();
    juce::MidiBuffer chord;
    for (int note : { 48, 55, 60 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
    process (512, chord);
    // 72 is held only on the keyboard state, so the all-notes-off has to clear it there as well.
    processor.keyboardState.noteOn (1, 72, 1.0f);
    process (4096);
    ASSERT_TRUE (processor.keyboardState.isNoteOn (1, 60));

    juce::MidiBuffer allOff;
    allOff.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    process (512, allOff);

    for (int note : { 48, 55, 60, 72 })
        EXPECT_FALSE (processor.keyboardState.isNoteOn (1, note)) << note;

    process (4096); // 0.05 s release at 44.1 kHz is 2205 samples
    for (int v = 0; v < processor.synth.getNumVoices(); ++v)
        EXPECT_FALSE (processor.synth.getVoice (v)->isVoiceActive()) << v;

    // The DC blocker lets go of the drive's offset within a second.
    for (int block = 0; block < 11; ++block)
        process (4096);
    // Twelve blocks of 4096 samples after the message, about 1.1 s at 44.1 kHz, and the output is
    // exact zero.
    EXPECT_TRUE (isSilentFrom (process (512), 0));
}

TEST_F (BlockLoop, AllSoundOffOnAnyChannelSilencesAtOnce)
{
    for (int channel : { 1, 10, 16 })
    {
        SCOPED_TRACE ("channel " + juce::String (channel));
        PadProcessor p;
        zel::test::setParameter (p.apvts, "attack", 0.05f);
        // Long release, full reverb and full drive would keep sound going for seconds, so the zero
        // checks below only pass if the message cuts everything.
        zel::test::setParameter (p.apvts, "release", 12.0f);
        zel::test::setParameter (p.apvts, "space", 1.0f);
        zel::test::setParameter (p.apvts, "drive", 1.0f);
        p.prepareToPlay (44100.0, 512);

        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer chord;
        for (int note : { 48, 55, 60 })
            chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
        p.processBlock (block, chord);
        juce::MidiBuffer none;
        p.processBlock (block, none);

        // The voices alone: nothing from the message's position on.
        juce::AudioBuffer<float> voices (2, 512);
        voices.clear();
        juce::MidiBuffer soundOff;
        soundOff.addEvent (juce::MidiMessage::allSoundOff (channel), 200);
        // After beginBlock the sound-off record is empty; renderNextBlock records each
        // all-sound-off's position in it.
        p.synth.beginBlock();
        p.synth.renderNextBlock (voices, soundOff, 0, 512);
        EXPECT_GT (voices.getMagnitude (0, 200), 0.0f);
        // From sample 200 to the block's end: 200 + 312 = 512.
        EXPECT_EQ (voices.getMagnitude (200, 312), 0.0f);
        for (int v = 0; v < p.synth.getNumVoices(); ++v)
            EXPECT_FALSE (p.synth.getVoice (v)->isVoiceActive()) << v;
        ASSERT_EQ (p.synth.getSoundOffs().count, 1);
        EXPECT_EQ (p.synth.getSoundOffs().positions[0], 200);
        p.synth.beginBlock();
        EXPECT_EQ (p.synth.getSoundOffs().count, 0) << "reported for its own block";

        // The whole instrument: the reverb's tail and the drive's memory go too, so the
        // output is exact silence from the message's sample on.
        for (int note : { 48, 55, 60 })
            chord.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8)100), 0);
        p.processBlock (block, chord);
        p.processBlock (block, none);
        juce::MidiBuffer panic;
        panic.addEvent (juce::MidiMessage::allSoundOff (channel), 300);
        p.processBlock (block, panic);
        EXPECT_GT (block.getMagnitude (0, 300), 0.0f);
        // 300 + 212 = 512, from the panic's sample to the end of the block.
        EXPECT_EQ (block.getMagnitude (300, 212), 0.0f);
        for (int i = 0; i < 4; ++i)
        {
            p.processBlock (block, none);
            EXPECT_EQ (block.getMagnitude (0, 512), 0.0f) << "block " << i << " after the message";
        }
    }
}

TEST_F (BlockLoop, LongBlockIsRenderedWhole)
{
    prepare();
    process (512, noteOn (57));
    // 6000 samples, beyond the 4096 the wet buffer holds after a smaller announced size; sound in
    // samples 5000 to 5999 shows the end of the block was rendered too.
    const auto buffer = process (6000);
    EXPECT_GT (buffer.getMagnitude (0, 5000, 1000), 0.0f);
    EXPECT_TRUE (allFinite (buffer));
    EXPECT_EQ (processor.masterChain.getWetBuffer().getNumSamples(), 6000);

    process (512);
    EXPECT_EQ (processor.masterChain.getWetBuffer().getNumSamples(), 6000) << "never shrinks while playing";
}

TEST_F (BlockLoop, PrepareMakesRoomForTheAnnouncedBlockSize)
{
    // The wet buffer holds at least 4096 samples, or the announced size when that is larger; after
    // 8192, announcing 4096 again brings it back to 4096.
    for (const auto& [announced, expected] : { std::pair { 512, 4096 }, std::pair { 4096, 4096 }, std::pair { 8192, 8192 }, std::pair { 4096, 4096 } })
    {
        processor.prepareToPlay (48000.0, announced);
        EXPECT_EQ (processor.masterChain.getWetBuffer().getNumSamples(), expected) << announced;
        EXPECT_EQ (processor.masterChain.getWetBuffer().getNumChannels(), 2);
    }
}

TEST_F (BlockLoop, EmptyBlockStillTakesItsMidi)
{
    prepare();
    // A block of zero samples still has its note-on taken, and the note sounds in the next block.
    process (0, noteOn (60));
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 60));
    EXPECT_GT (process (512).getMagnitude (0, 512), 0.0f);
}

TEST_F (BlockLoop, BufferWithoutChannelsIsHarmless)
{
    prepare();
    // After this call outputLevel reads 0, and the note keeps sounding in the following block.
    process (256, noteOn (60), 0);
    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
    EXPECT_GT (process (512).getMagnitude (0, 512), 0.0f) << "the note went on sounding";
}

TEST_F (BlockLoop, EightVoicesAtMostWithStealing)
{
    prepare();
    juce::MidiBuffer midi;
    // Twelve notes, 40 to 51, each at its own sample, into eight voices: four are stolen, and 51,
    // the newest, must be among those sounding.
    for (int note = 40; note < 52; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)90), note - 40);
    process (512, midi);

    int sounding = 0;
    bool newestPlays = false;
    for (int v = 0; v < processor.synth.getNumVoices(); ++v)
    {
        auto* voice = processor.synth.getVoice (v);
        sounding += voice->isVoiceActive() ? 1 : 0;
        newestPlays |= voice->getCurrentlyPlayingNote() == 51;
    }
    EXPECT_EQ (processor.synth.getNumVoices(), 8);
    EXPECT_EQ (sounding, 8);
    EXPECT_TRUE (newestPlays);
}
