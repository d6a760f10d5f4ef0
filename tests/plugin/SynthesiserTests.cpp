/*
 * Checks that PadSynthesiser steals exactly the voices juce::Synthesiser would. Both get the same
 * sound and voice count, then the same random stream of note-ons, note-offs and sustain-pedal
 * changes. After each event, the note held by each voice must match position by position.
 */
#include "plugin/PadSound.h"
#include "plugin/PadSynthesiser.h"

#include <gtest/gtest.h>

namespace
{
// A voice that only keeps its note, so that two synthesisers can be compared.
class SilentVoice : public juce::SynthesiserVoice
{
public:
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
};

// Released voices keep sounding until the test frees them, as a real release would.
class TailVoice : public SilentVoice
{
public:
    void stopNote (float, bool allowTailOff) override
    {
        // Only a stop without tail-off, which the synthesiser uses when it steals this voice,
        // frees it. A plain note-off leaves the note busy, so stealing also happens among
        // releasing voices.
        if (! allowTailOff)
            clearCurrentNote();
    }
};

// Stealing must be enabled, or a note-on that finds every voice busy would take no voice.
template <typename Synth>
void build (Synth& synth, int numVoices)
{
    synth.addSound (new PadSound());
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new TailVoice());
    synth.setNoteStealingEnabled (true);
    synth.setCurrentPlaybackSampleRate (44100.0);
}

// Each voice's note in voice order, with -1 for a free voice, so two synthesisers compare as plain
// vectors.
std::vector<int> notesPerVoice (juce::Synthesiser& synth)
{
    std::vector<int> notes;
    for (int i = 0; i < synth.getNumVoices(); ++i)
        notes.push_back (synth.getVoice (i)->getCurrentlyPlayingNote());
    return notes;
}
} // namespace

TEST (PadSynthesiser, StealsExactlyTheVoicesTheFrameworkWould)
{
    juce::Random random (1234);
    for (int round = 0; round < 200; ++round)
    {
        juce::Synthesiser framework;
        PadSynthesiser ours;
        // Between 1 and 8 voices against 24 possible notes, so steals are frequent.
        const int numVoices = 1 + random.nextInt (8);
        build (framework, numVoices);
        build (ours, numVoices);

        for (int event = 0; event < 60; ++event)
        {
            const int note = 36 + random.nextInt (24);
            // Kinds 0 to 5 are note-ons, 6 to 8 note-offs, and 9 a pedal change: down on even
            // events, up on odd ones.
            const int kind = random.nextInt (10);
            for (juce::Synthesiser* synth : { static_cast<juce::Synthesiser*> (&framework), static_cast<juce::Synthesiser*> (&ours) })
            {
                if (kind < 6)
                    synth->noteOn (1, note, 0.8f);
                else if (kind < 9)
                    synth->noteOff (1, note, 0.0f, true);
                else
                    synth->handleSustainPedal (1, event % 2 == 0);
            }
            ASSERT_EQ (notesPerVoice (framework), notesPerVoice (ours)) << "round " << round << ", event " << event;
        }
    }
}
