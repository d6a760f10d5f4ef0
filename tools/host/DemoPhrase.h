#pragma once

#include "tools/host/NoteEvents.h"

#include <vector>

namespace zel::host
{
// One chord of the demo phrase, in seconds.
struct DemoChord
{
    std::vector<int> notes;
    int velocity = 90;
    double onSeconds = 0.0;
    double offSeconds = 0.0;
};

// The built-in demo: a slow progression (Cmaj7, Am7, Fmaj7, G6/9 without third) of four-note chords,
// each overlapping the next, the last released at 12 s so its tail rings on.
const std::vector<DemoChord>& demoChords();

// The demo's notes at a sample rate.
std::vector<NoteEvent> demoPhrase (double sampleRate);
} // namespace zel::host
