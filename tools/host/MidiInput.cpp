/*
 * Loads a MIDI file into one sample-timed sequence, merging all tracks and keeping only channel
 * messages.
 */
#include "tools/host/MidiInput.h"

#include <cmath>

namespace zel::host
{
juce::Result readMidiFile (const juce::File& file, double sampleRate, juce::MidiMessageSequence& sequence)
{
    const auto path = file.getFullPathName();
    // The folder check comes first, so a folder gets its own message rather than 'no such file'.
    if (file.isDirectory())
        return juce::Result::fail ("cannot read MIDI file " + path + ": it is a folder");
    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read MIDI file " + path + ": no such file");

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return juce::Result::fail ("cannot read MIDI file " + path + ": " + stream.getStatus().getErrorMessage());

    juce::MidiFile midiFile;
    int fileType = 0;
    // Passing true asks JUCE to add note-offs for note-ons that have none.
    if (! midiFile.readFrom (stream, true, &fileType))
        return juce::Result::fail (path + " is not a standard MIDI file");

    // Type 2 holds independent sequences; playing them at once would be wrong.
    if (fileType != 0 && fileType != 1)
        return juce::Result::fail (path + " is a type " + juce::String (fileType) + " MIDI file; only types 0 and 1 are supported");

    midiFile.convertTimestampTicksToSeconds();

    sequence.clear();
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
    {
        for (const auto* holder : *midiFile.getTrack (track))
        {
            auto message = holder->message;
            if (message.isMetaEvent() || message.isSysEx())
                continue;

            // Seconds from the tempo map become whole samples, so 0.5 s at 44100 Hz is 22050.
            message.setTimeStamp (std::round (message.getTimeStamp() * sampleRate));
            sequence.addEvent (message);
        }
    }

    // Pairs are matched only after all tracks are merged, so a note-off in another track can close
    // a note-on.
    sequence.updateMatchedPairs();
    return juce::Result::ok();
}
} // namespace zel::host
