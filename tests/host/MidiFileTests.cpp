/*
 * Writes a standard MIDI file whose tempo falls from 120 to 60 bpm before its only note. It then
 * checks that zel::host::readMidiFile places the note's events at the samples the tempo map gives,
 * for file types 0 and 1. It also checks that zelpad's render stays silent until that sample, and
 * that a file whose header is patched to type 2 is refused.
 */
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"
#include "tools/host/MidiInput.h"

#include <gtest/gtest.h>

namespace
{
constexpr short ticksPerQuarterNote = 480;
constexpr int tempoChangeTick = 960; // two beats at 120 bpm: 1.0 s
constexpr int noteOnTick = 1440; // then one beat at 60 bpm: 2.0 s in all
constexpr int noteOffTick = 1920; // one more beat: 3.0 s
constexpr int noteOnSample = 96000; // 2.0 s at 48 kHz
constexpr int noteOffSample = 144000; // 3.0 s at 48 kHz

// A file whose tempo halves before its note, so a fixed tempo would put the note elsewhere.
void writeTempoChangeFile (const juce::File& file, int fileType)
{
    juce::MidiMessageSequence tempo;
    // Tempo is given in microseconds per quarter note: 500000 is 120 bpm and 1000000 is 60 bpm.
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), tempoChangeTick);

    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), noteOnTick);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), noteOffTick);

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (ticksPerQuarterNote);
    // Type 0 merges tempo and notes into one track; type 1 keeps a tempo track and a separate note
    // track.
    if (fileType == 0)
    {
        tempo.addSequence (notes, 0.0);
        midiFile.addTrack (tempo);
    }
    else
    {
        midiFile.addTrack (tempo);
        midiFile.addTrack (notes);
    }

    // FileOutputStream appends to an existing file, so any earlier file is removed first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (midiFile.writeTo (stream, fileType));
}

class TempoMapTest : public ::testing::TestWithParam<int>
{
};

TEST_P (TempoMapTest, PlacesEventsAtTheSamplesTheTempoMapGives)
{
    const zel::test::ScratchFolder scratch;
    const auto midi = scratch.file ("tempo.mid");
    writeTempoChangeFile (midi, GetParam());

    juce::MidiMessageSequence sequence;
    ASSERT_TRUE (zel::host::readMidiFile (midi, 48000.0, sequence).wasOk());

    // Exactly two events means the tempo meta events are not passed on in the returned sequence.
    ASSERT_EQ (sequence.getNumEvents(), 2);
    EXPECT_TRUE (sequence.getEventPointer (0)->message.isNoteOn());
    EXPECT_EQ (sequence.getEventTime (0), noteOnSample);
    EXPECT_TRUE (sequence.getEventPointer (1)->message.isNoteOff());
    EXPECT_EQ (sequence.getEventTime (1), noteOffSample);
}

TEST_P (TempoMapTest, RenderedThroughZelpadSoundsFromTheNotesSample)
{
    const zel::test::ScratchFolder scratch;
    const auto midi = scratch.file ("tempo.mid");
    writeTempoChangeFile (midi, GetParam());
    auto arguments = zel::test::renderArguments (scratch.file ("out.wav"));
    arguments.addArray ({ "--midi", midi.getFullPathName(), "--param", "attack=0.05", "--seconds", "2.5" });

    const auto result = zel::test::runZelpad (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    const auto audio = zel::test::readWav (scratch.file ("out.wav"));

    // 2.5 s at 48 kHz is 120000 samples, so the note-off at 3.0 s falls past the end of the
    // render.
    ASSERT_EQ (audio.getNumSamples(), 120000);
    // Covers samples 1 to 95999, which must be exactly silent before the note-on.
    EXPECT_EQ (audio.getMagnitude (1, noteOnSample - 1), 0.0f);
    // With attack set to 0.05, the first 4800 samples (0.1 s) after the note-on must already be
    // audible.
    EXPECT_GT (audio.getMagnitude (noteOnSample, 4800), 0.001f);
}

// The parameter is the file type that writeTo receives.
INSTANTIATE_TEST_SUITE_P (StandardMidiFile, TempoMapTest, ::testing::Values (0, 1));

TEST (MidiFileTest, TypeTwoIsRefused)
{
    const zel::test::ScratchFolder scratch;
    const auto midi = scratch.file ("type2.mid");
    writeTempoChangeFile (midi, 1);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (midi.loadFileAsData (bytes));
    // The header is "MThd", a 4-byte length, then the 2-byte big-endian format, so byte 9 is the
    // format's low byte.
    static_cast<char*> (bytes.getData())[9] = 2; // the header's file type
    ASSERT_TRUE (midi.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::MidiMessageSequence sequence;
    EXPECT_TRUE (zel::host::readMidiFile (midi, 48000.0, sequence).failed());
}
} // namespace
