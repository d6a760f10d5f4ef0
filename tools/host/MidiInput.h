#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zel::host
{
// Reads a standard MIDI file of type 0 or 1 and returns its channel messages from all
// tracks, time-stamped in samples at `sampleRate` through the file's tempo map.
juce::Result readMidiFile (const juce::File& file, double sampleRate, juce::MidiMessageSequence& sequence);
} // namespace zel::host
