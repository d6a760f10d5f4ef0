#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The on-screen keyboard. The framework lays its scroll arrows over the end
// keys, so a key under an arrow shows no octave label rather than a clipped one.
class PadKeyboard final : public juce::MidiKeyboardComponent
{
public:
    explicit PadKeyboard (juce::MidiKeyboardState& keyboardState);

    // Whether any of the key's area lies under a visible scroll arrow.
    bool isUnderScrollArrow (int midiNoteNumber) const;

    juce::String getWhiteNoteText (int midiNoteNumber) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadKeyboard)
};
