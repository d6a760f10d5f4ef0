#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zel::host
{
// One note at sample positions; an off position of -1 means never released.
struct NoteEvent
{
    int note = 60;
    int velocity = 100;
    juce::int64 onSample = 0;
    juce::int64 offSample = -1;
};

// Parses NOTE:VEL[:ON[:OFF]]: MIDI note 0-127, velocity 1-127, ON >= 0 (default 0),
// OFF > ON or -1 (default -1).
juce::Result parseNoteEvent (const juce::String& text, NoteEvent& event);

// Note-ons and note-offs on MIDI channel 1, time-stamped in samples.
juce::MidiMessageSequence toMidiSequence (const std::vector<NoteEvent>& notes);
} // namespace zel::host
