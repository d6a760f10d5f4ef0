/*
 * Parses NOTE:VEL:ON:OFF text into NoteEvents and turns a list of them into a MIDI sequence on one
 * channel.
 */
#include "tools/host/NoteEvents.h"

#include "tools/host/WholeNumber.h"

namespace zel::host
{
namespace
{
constexpr int midiChannel = 1;
} // namespace

juce::Result parseNoteEvent (const juce::String& text, NoteEvent& event)
{
    const auto malformed = [&text] (const juce::String& why) {
        return juce::Result::fail ("malformed note '" + text + "': " + why + " (expected NOTE:VEL:ON:OFF)");
    };

    const auto fields = juce::StringArray::fromTokens (text, ":", {});
    if (fields.size() < 2 || fields.size() > 4)
        return malformed ("it needs two to four fields");

    // These are the defaults for the optional fields, ON 0 and OFF -1; the first two are always
    // overwritten because at least two fields are required. For example, 60:100 gives on 0 and off
    // -1, while 60:100:10:10 is refused because off must come after on.
    juce::int64 values[4] { 0, 0, 0, -1 };
    for (int i = 0; i < fields.size(); ++i)
    {
        const auto value = parseWholeNumber (fields[i].trim());
        if (! value.has_value())
            return malformed ("'" + fields[i] + "' is not a whole number");
        values[i] = *value;
    }

    if (values[0] < 0 || values[0] > 127)
        return malformed ("the note must be 0 to 127");
    if (values[1] < 1 || values[1] > 127)
        return malformed ("the velocity must be 1 to 127");
    if (values[2] < 0)
        return malformed ("the note-on position must not be negative");
    // Only -1 skips the ordering check; any other value, -2 included, must be greater than ON.
    if (values[3] != -1 && values[3] <= values[2])
        return malformed ("the note-off position must come after the note-on, or be -1");

    event.note = static_cast<int> (values[0]);
    event.velocity = static_cast<int> (values[1]);
    event.onSample = values[2];
    event.offSample = values[3];
    return juce::Result::ok();
}

juce::MidiMessageSequence toMidiSequence (const std::vector<NoteEvent>& notes)
{
    juce::MidiMessageSequence sequence;

    for (const auto& note : notes)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (midiChannel, note.note, static_cast<juce::uint8> (note.velocity)),
                           static_cast<double> (note.onSample));

        // A note with off -1 gets no note-off event.
        if (note.offSample >= 0)
            sequence.addEvent (juce::MidiMessage::noteOff (midiChannel, note.note), static_cast<double> (note.offSample));
    }

    // Links each note-on to the following note-off of the same note, once all events are in.
    sequence.updateMatchedPairs();
    return sequence;
}
} // namespace zel::host
