/*
 * Plays scripted scenarios through the plug-in and a separate reference engine at once and
 * requires every output sample to agree within a millionth. SideBySide owns both engines and
 * copies each parameter value from the processor into the reference. It queues MIDI for the next
 * block and compares the two outputs sample by sample, tracking the largest difference and the
 * loudest reference sample. Each Scenario pairs a sample rate and output count with a script that
 * drives a SideBySide. A parameterised test runs every scenario, can write the plug-in's samples
 * to a file, and checks that the scenario actually made sound.
 */
#include "tests/plugin/ProcessorFixture.h"
#include "tests/reference/ReferenceEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>

namespace
{
// The optimised engine may reorder its work but must stay this close to the
// plain arithmetic, on every sample of every channel.
constexpr float tolerance = 1e-6f;

// Plays one script into the plug-in and into the reference engine side by side.
class SideBySide
{
public:
    explicit SideBySide (double sampleRate, int outputs = 2) : numOutputs (outputs)
    {
        // The mono layout is set before prepare so the processor is prepared for the single
        // channel the buffers will carry.
        if (numOutputs == 1)
            processor.setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::mono());
        prepare (sampleRate);
    }

    // Also called mid-script to change rate; both engines are prepared at the same rate, and 4096
    // is the largest block any scenario's pattern uses.
    void prepare (double sampleRate)
    {
        rate = sampleRate;
        processor.setRateAndBufferSizeDetails (sampleRate, 4096);
        processor.prepareToPlay (sampleRate, 4096);
        // The reference receives every parameter value from the processor before it is prepared,
        // so both start from the same settings.
        syncParameters();
        reference.prepare (sampleRate);
    }

    // The value goes through the processor's parameter first and is then read back raw, so the
    // reference sees what the processor stored (for example after range limiting), not the number
    // passed in.
    void set (const char* id, float value)
    {
        zel::test::setParameter (processor.apvts, id, value);
        syncParameters();
    }

    // Velocity is the float form, 0 to 1; the offset is a sample position within the next block
    // processed.
    void noteOn (int note, float velocity = 0.8f, int offset = 0) { midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), offset); }
    void noteOff (int note, int offset = 0) { midi.addEvent (juce::MidiMessage::noteOff (1, note), offset); }
    void allSoundOff (int channel, int offset) { midi.addEvent (juce::MidiMessage::allSoundOff (channel), offset); }

    // Runs for the given time in blocks whose sizes the pattern gives in turn;
    // pending MIDI goes into the first block.
    void run (double seconds, std::vector<int> blockPattern = { 512 })
    {
        // Worked example: 0.05 s at 48 kHz is 2400 samples, and the pattern { 300 } runs eight
        // blocks of 300. The sample count truncates, and a final block is cut to what remains.
        auto remaining = static_cast<int> (seconds * rate);
        for (size_t b = 0; remaining > 0; ++b)
        {
            // The pattern repeats through b modulo its size; for { 256, 100 } the blocks alternate
            // 256, 100, 256, and so on.
            const int numSamples = std::min (remaining, blockPattern[b % blockPattern.size()]);
            processBlock (numSamples);
            remaining -= numSamples;
        }
    }

    void processBlock (int numSamples)
    {
        juce::AudioBuffer<float> ours (numOutputs, numSamples), theirs (numOutputs, numSamples);
        // Each engine gets its own copy, since processBlock takes the MidiBuffer by non-const
        // reference; clearing the queue means events apply to this block only.
        auto ourMidi = midi, theirMidi = midi;
        midi.clear();
        processor.processBlock (ours, ourMidi);
        reference.process (theirs, theirMidi);
        // Written before comparing, so the file holds every block even when samples differ;
        // nothing is written unless the stream was opened.
        for (int c = 0; c < numOutputs && output.is_open(); ++c)
            output.write (reinterpret_cast<const char*> (ours.getReadPointer (c)), static_cast<std::streamsize> (numSamples * sizeof (float)));

        for (int c = 0; c < numOutputs; ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                const float expected = theirs.getSample (c, i);
                const float difference = std::abs (ours.getSample (c, i) - expected);
                largestDifference = std::max (largestDifference, difference);
                largestOutput = std::max (largestOutput, std::abs (expected));
                // The negated <= counts a NaN difference as a mismatch. Only the first five
                // mismatches are reported, though every sample still feeds the maxima.
                if (! (difference <= tolerance) && mismatches++ < 5)
                    ADD_FAILURE() << "channel " << c << " sample " << samplesRun + i << ": " << ours.getSample (c, i)
                                  << " instead of " << expected;
            }
        // Running count, so failure messages give positions from the start of the script rather
        // than within a block.
        samplesRun += numSamples;
    }

    float largestDifference = 0.0f;
    float largestOutput = 0.0f;
    std::ofstream output; // the plug-in's samples, block by block, channel after channel

private:
    // Copies every parameter, not only the one just changed, so after each call the reference
    // matches the processor in full.
    void syncParameters()
    {
        for (const auto* id : allParameterIds)
            reference.setParameter (id, processor.apvts.getRawParameterValue (id)->load());
    }

    double rate = 0.0;
    int numOutputs;
    PadProcessor processor;
    zel::reference::ReferenceEngine reference;
    juce::MidiBuffer midi;
    // Counts every failing sample; only the first five produce messages.
    int mismatches = 0;
    juce::int64 samplesRun = 0;
};

struct Scenario
{
    const char* name;
    double sampleRate;
    std::function<void (SideBySide&)> play;
    // Stereo unless a scenario gives 1, as SpaceOnAMonoOutput does.
    int numOutputs = 2;
};

void chordAcrossTheKeyboard (SideBySide& s)
{
    // Eight notes from 21 to 108 reach both ends of the keyboard; they are held two seconds at
    // velocity 0.9, then released into a one-second tail.
    for (int note : { 21, 36, 55, 60, 67, 84, 100, 108 })
        s.noteOn (note, 0.9f);
    s.run (2.0);
    for (int note : { 21, 36, 55, 60, 67, 84, 100, 108 })
        s.noteOff (note);
    s.run (1.0);
}

void setAll (SideBySide& s, float bright, float motion, float shimmer, float odd, float space, float drive, float volume)
{
    s.set ("bright", bright);
    s.set ("motion", motion);
    s.set ("shimmer", shimmer);
    s.set ("odd", odd);
    s.set ("space", space);
    s.set ("drive", drive);
    s.set ("volume", volume);
}

const Scenario scenarios[] {
    { "NotesAcrossTheKeyboardAt44k", 44100.0, chordAcrossTheKeyboard },
    { "NotesAcrossTheKeyboardAt48k", 48000.0, chordAcrossTheKeyboard },
    { "NotesAcrossTheKeyboardAt96k", 96000.0, chordAcrossTheKeyboard },
    { "EveryControlAtItsMinimum", 48000.0,
      [] (SideBySide& s) {
          // Volume runs from -60 to 6 dB and attack and release start at 0.05, matching the limits
          // StateTests checks.
          setAll (s, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -60.0f);
          s.set ("attack", 0.05f);
          s.set ("release", 0.05f);
          chordAcrossTheKeyboard (s);
      } },
    { "EveryControlAtItsMaximum", 48000.0,
      [] (SideBySide& s) {
          setAll (s, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 6.0f);
          s.set ("attack", 8.0f);
          // 12 is release's upper limit, as StateTests also shows.
          s.set ("release", 12.0f);
          chordAcrossTheKeyboard (s);
      } },
    { "LoudStackThroughFullDrive", 44100.0,
      [] (SideBySide& s) {
          setAll (s, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 6.0f);
          s.set ("attack", 0.05f);
          // Eight adjacent low notes at full velocity give a loud stack to push through full
          // drive.
          for (int note = 36; note < 44; ++note)
              s.noteOn (note, 1.0f);
          s.run (1.5);
      } },
    { "LongHoldDriftingAtFullMotion", 48000.0,
      [] (SideBySide& s) {
          s.set ("motion", 1.0f);
          s.set ("attack", 0.05f);
          for (int note : { 40, 59, 64, 71 })
              s.noteOn (note);
          // Large 4096-sample blocks keep the twelve-second hold quick while slow motion has time
          // to build up any difference.
          s.run (12.0, { 4096 });
          for (int note : { 40, 59, 64, 71 })
              s.noteOff (note);
          s.run (3.0, { 4096 });
      } },
    { "ReleaseTailsIntoSilence", 44100.0,
      [] (SideBySide& s) {
          s.set ("release", 0.5f);
          s.set ("space", 0.2f);
          s.noteOn (60);
          // A second, quieter note at velocity 0.3, released 0.2 s after the first, gives two
          // overlapping tails.
          s.noteOn (64, 0.3f);
          s.run (0.5);
          s.noteOff (60);
          s.run (0.2);
          s.noteOff (64);
          s.run (4.0);
      } },
    { "EveryControlMovingWhileNotesSound", 48000.0,
      [] (SideBySide& s) {
          // A fixed seed makes the random walk identical on every run, so a failure reproduces.
          std::mt19937 rng (7);
          std::uniform_real_distribution<float> unit (0.0f, 1.0f);
          for (int note : { 48, 55, 62, 69 })
              s.noteOn (note);
          for (int step = 0; step < 60; ++step)
          {
              for (const char* id : { "bright", "motion", "shimmer", "odd", "space", "drive" })
                  s.set (id, unit (rng));
              // Maps a unit draw onto -60..6 dB; attack and release likewise stay at 0.05 s or
              // more.
              s.set ("volume", -60.0f + 66.0f * unit (rng));
              s.set ("attack", 0.05f + unit (rng));
              s.set ("release", 0.05f + unit (rng));
              // At steps 5, 15, 25 and so on, 48 + (step % 4) * 7 gives alternately 55 and 69. The
              // offset equals the step, which lies inside the first 300-sample block; steps ending
              // in 9 add notes the same way.
              if (step % 10 == 5)
                  s.noteOff (48 + step % 4 * 7, step % 300);
              if (step % 10 == 9)
                  s.noteOn (50 + step, 0.5f, step % 200);
              s.run (0.05, { 300 });
          }
      } },
    { "OddBlockSizesAndNotesInsideBlocks", 44100.0,
      [] (SideBySide& s) {
          for (int n = 0; n < 12; ++n)
          {
              // Velocities run 0, 0.1, ... 0.9, then 0 and 0.1 again. The offsets 3n and the
              // patterns of 1-, 2- and 3-sample blocks put events at awkward places.
              s.noteOn (40 + 5 * n, 0.1f * static_cast<float> (n % 10), 3 * n);
              s.run (0.1, { 1, 2, 3, 17, 64, 511, 4096 });
              // Every third pass releases the note started two passes earlier.
              if (n % 3 == 2)
                  s.noteOff (40 + 5 * (n - 2), n);
          }
          s.run (1.0, { 1, 2, 3, 17, 64, 511, 4096 });
      } },
    { "PreparedAtFullDriveAndQuietVolume", 48000.0,
      [] (SideBySide& s) {
          s.set ("drive", 1.0f);
          s.set ("volume", -50.0f);
          // Preparing with drive and volume at extremes checks that the two engines agree on the
          // state prepare leaves; the later jump to the opposite ends then checks the change
          // itself.
          s.prepare (48000.0);
          chordAcrossTheKeyboard (s);
          s.set ("drive", 0.0f);
          s.set ("volume", 6.0f);
          s.run (0.5, { 256 });
      } },
    { "AllSoundOffInsideABlockThenNewNotes", 44100.0,
      [] (SideBySide& s) {
          s.set ("space", 1.0f);
          s.set ("attack", 0.05f);
          s.set ("release", 12.0f);
          for (int note : { 48, 60, 72 })
              s.noteOn (note);
          s.run (0.5);
          // All-sound-off lands on channel 5 at sample 100 of the first block, a different channel
          // from the notes, which play on channel 1.
          s.allSoundOff (5, 100);
          s.run (0.5);
          s.noteOn (64);
          s.run (0.5);
      } },
    { "ChordsStealingVoicesUnderLongReleases", 48000.0,
      [] (SideBySide& s) {
          s.set ("attack", 0.05f);
          s.set ("release", 5.0f);
          for (int chord = 0; chord < 6; ++chord)
          {
              for (int note : { 48, 55, 60, 64 })
                  s.noteOn (note + chord, 0.8f, 100 * chord);
              s.run (0.5, { 512, 64, 4096 });
              for (int note : { 48, 55, 60, 64 })
                  s.noteOff (note + chord);
          }
          s.run (1.0);
      } },
    { "SpaceAndTimbreStepsWhileAChordHolds", 44100.0,
      [] (SideBySide& s) {
          s.set ("attack", 0.05f);
          for (int note : { 45, 52, 57, 64 })
              s.noteOn (note);
          // 0.0005 is a tiny nonzero space placed next to exact zeros, so the two engines must
          // agree on almost-off as well as off.
          for (const float space : { 1.0f, 0.0f, 0.6f, 0.0f, 0.0005f, 0.3f })
          {
              s.set ("space", space);
              s.set ("bright", 1.0f - space);
              s.set ("odd", space);
              s.run (0.3, { 256, 100 });
          }
      } },
    { "SpaceOnAMonoOutput", 48000.0,
      [] (SideBySide& s) {
          s.set ("space", 0.8f);
          chordAcrossTheKeyboard (s);
          s.set ("space", 0.0f);
          s.run (0.5);
      },
      1 },
    { "AllSoundOffThenANoteInsideALongBlock", 48000.0,
      [] (SideBySide& s) {
          s.set ("space", 1.0f);
          s.set ("attack", 0.05f);
          for (int note : { 48, 60, 72 })
              s.noteOn (note);
          s.run (0.5, { 4096 });
          // Two all-sound-offs and two notes interleave inside one 4096-sample block, at 1000,
          // 3000, 3500 and 3600, on channels 1 and 2.
          s.allSoundOff (1, 1000);
          s.noteOn (64, 0.8f, 3000);
          s.allSoundOff (2, 3500);
          s.noteOn (67, 0.8f, 3600);
          s.run (1.0, { 4096 });
      } },
    { "RateChangeWhileNotesSound", 22050.0,
      [] (SideBySide& s) {
          for (int note : { 60, 84, 96 })
              s.noteOn (note);
          s.run (0.5);
          // Both engines are re-prepared while notes are held; run() then counts samples at the
          // new rate.
          s.prepare (96000.0);
          s.run (0.5);
          s.prepare (44100.0);
          s.run (0.5);
      } },
};

class ReferenceMatchTest : public ::testing::TestWithParam<Scenario>
{
};

TEST_P (ReferenceMatchTest, StaysWithinAMillionthOfThePlainArithmetic)
{
    // Each scenario gets a fresh SideBySide, so no state carries from one scenario to the next.
    SideBySide sideBySide (GetParam().sampleRate, GetParam().numOutputs);
    // ZELPAD_ENGINE_OUTPUT=DIR keeps what the plug-in played, as raw floats in DIR/NAME.f32, so
    // that a build for another processor can be held to this one (scripts/test-arm64.sh).
    if (const char* folder = std::getenv ("ZELPAD_ENGINE_OUTPUT"))
    {
        sideBySide.output.open (std::string (folder) + "/" + GetParam().name + ".f32", std::ios::binary);
        ASSERT_TRUE (sideBySide.output.is_open()) << "cannot write into " << folder;
    }
    GetParam().play (sideBySide);

    // A silent scenario would match trivially, so the loudest reference sample must pass 0.001.
    EXPECT_GT (sideBySide.largestOutput, 0.001f) << "the scenario should make sound";
    // Recorded even when the test passes, as a number with three decimals in scientific notation.
    RecordProperty ("largestDifference", juce::String (sideBySide.largestDifference, 3, true).toStdString());
}

// Scenario names become test names, so each must be unique and usable as an identifier.
INSTANTIATE_TEST_SUITE_P (Scenarios, ReferenceMatchTest, ::testing::ValuesIn (scenarios),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
