#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The on-screen keyboard: the framework's, with its octave labels drawn over it from here. The
// framework lays its scroll arrows over the end keys, so a key under an arrow gets no label rather
// than a clipped one. Not a subclass: the framework's keyboard adds itself to the keyboard state's
// listeners in its constructor, and a subclass's constructor would then set the object's vtable
// pointer while the audio thread may already be calling it.
class PadKeyboard final : public juce::Component
{
public:
    explicit PadKeyboard (juce::MidiKeyboardState& keyboardState);

    juce::MidiKeyboardComponent& getKeys() noexcept { return keys; }

    // Whether any of the key's area lies under a visible scroll arrow.
    bool isUnderScrollArrow (int midiNoteNumber) const;

    // The label drawn on a key: a C's octave name, nothing under a scroll arrow or on other keys.
    juce::String getLabel (int midiNoteNumber) const;

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

private:
    juce::MidiKeyboardComponent keys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadKeyboard)
};
