#include "plugin/PadKeyboard.h"

PadKeyboard::PadKeyboard (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
}

bool PadKeyboard::isUnderScrollArrow (int midiNoteNumber) const
{
    const auto key = getRectangleForKey (midiNoteNumber);
    // The arrows are the keyboard's only children.
    for (const auto* arrow : getChildren())
        if (arrow->isVisible() && arrow->getBounds().toFloat().intersects (key))
            return true;
    return false;
}

juce::String PadKeyboard::getWhiteNoteText (int midiNoteNumber)
{
    if (isUnderScrollArrow (midiNoteNumber))
        return {};
    return juce::MidiKeyboardComponent::getWhiteNoteText (midiNoteNumber);
}
