#include "plugin/PadKeyboard.h"

PadKeyboard::PadKeyboard (juce::MidiKeyboardState& keyboardState)
    : keys (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    // The keyboard's own labels go unseen (it has no way to leave them out); the keys take every click.
    keys.setColour (juce::MidiKeyboardComponent::textLabelColourId, juce::Colours::transparentBlack);
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (keys);
}

bool PadKeyboard::isUnderScrollArrow (int midiNoteNumber) const
{
    const auto key = keys.getRectangleForKey (midiNoteNumber);
    // The arrows are the keyboard's only children.
    for (const auto* arrow : keys.getChildren())
        if (arrow->isVisible() && arrow->getBounds().toFloat().intersects (key))
            return true;
    return false;
}

juce::String PadKeyboard::getLabel (int midiNoteNumber) const
{
    // Middle C is C3, as the framework's keyboard names it by default.
    constexpr int octaveForMiddleC = 3;
    if (midiNoteNumber % 12 != 0 || isUnderScrollArrow (midiNoteNumber))
        return {};
    return juce::MidiMessage::getMidiNoteName (midiNoteNumber, true, true, octaveForMiddleC);
}

void PadKeyboard::resized()
{
    keys.setBounds (getLocalBounds());
}

// As the framework's keyboard draws a white key's label: nothing it draws later covers the label.
void PadKeyboard::paintOverChildren (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    g.setColour (getLookAndFeel().findColour (juce::MidiKeyboardComponent::textLabelColourId));
    g.setFont (keys.withDefaultMetrics (juce::FontOptions { juce::jmin (12.0f, keys.getKeyWidth() * 0.9f) }).withHorizontalScale (0.8f));

    const auto [lowest, highest] = std::pair { keys.getRangeStart(), keys.getRangeEnd() };
    for (int note = lowest + (12 - lowest % 12) % 12; note <= highest; note += 12)
    {
        const auto key = keys.getRectangleForKey (note);
        if (key.getRight() <= 0.0f || key.getX() >= width)
            continue;
        if (const auto label = getLabel (note); label.isNotEmpty())
            g.drawText (label, key.withTrimmedLeft (1.0f).withTrimmedBottom (2.0f), juce::Justification::centredBottom, false);
    }
}
