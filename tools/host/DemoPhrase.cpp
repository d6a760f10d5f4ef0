/*
 * Holds the built-in demo chords, built once on first use, and turns them into NoteEvents at a
 * given sample rate.
 */
#include "tools/host/DemoPhrase.h"

#include <cmath>

namespace zel::host
{
const std::vector<DemoChord>& demoChords()
{
    static const std::vector<DemoChord> chords {
        { { 48, 55, 64, 71 }, 88, 0.0, 3.5 }, // Cmaj7
        { { 45, 52, 60, 67 }, 80, 3.0, 6.5 }, // Am7
        { { 41, 48, 57, 64 }, 84, 6.0, 9.5 }, // Fmaj7
        { { 43, 50, 57, 64 }, 92, 9.0, 12.0 }, // G6/9, no third
    };
    return chords;
}

std::vector<NoteEvent> demoPhrase (double sampleRate)
{
    // Seconds become the nearest sample, so 3.5 s at 48000 Hz is sample 168000.
    const auto toSample = [sampleRate] (double seconds) { return static_cast<juce::int64> (std::llround (seconds * sampleRate)); };

    std::vector<NoteEvent> notes;
    // Each chord gives one NoteEvent per pitch, all sharing its velocity and times.
    for (const auto& chord : demoChords())
        for (const auto note : chord.notes)
            notes.push_back ({ note, chord.velocity, toSample (chord.onSeconds), toSample (chord.offSeconds) });
    return notes;
}
} // namespace zel::host
