#include "plugin/PadParameter.h"

#include <cmath>

PadParameter::PadParameter (const juce::ParameterID& idToUse,
                            const juce::String& nameToUse,
                            juce::NormalisableRange<float> rangeToUse,
                            float defaultValueToUse,
                            const juce::AudioParameterFloatAttributes& attributes,
                            TextReader textToValueToUse)
    : juce::RangedAudioParameter (idToUse, nameToUse, attributes.getAudioProcessorParameterWithIDAttributes()),
      range (rangeToUse),
      defaultValue (defaultValueToUse),
      value (defaultValueToUse),
      valueToText (attributes.getStringFromValueFunction()),
      textToValue (textToValueToUse)
{
    jassert (valueToText != nullptr && textToValue != nullptr);
}

float PadParameter::getValue() const { return convertTo0to1 (value.load()); }

void PadParameter::setValue (float newValue)
{
    // Infinities and values outside 0 to 1 are limited by the conversion; NaN has no side to limit it to.
    if (std::isnan (newValue))
        return;
    value = convertFrom0to1 (newValue);
}

float PadParameter::getDefaultValue() const { return convertTo0to1 (defaultValue); }

// Continuous for hosts, as the framework's float parameter is, whatever the snapping interval.
int PadParameter::getNumSteps() const { return juce::AudioProcessorParameter::getNumSteps(); }

juce::String PadParameter::getText (float normalisedValue, int maximumLength) const
{
    return valueToText (convertFrom0to1 (normalisedValue), maximumLength);
}

// Typing "abc" into a knob's box, or a host passing text in another unit, must not move the sound.
float PadParameter::getValueForText (const juce::String& text) const
{
    if (const auto read = textToValue (text))
        return convertTo0to1 (*read);
    return getValue();
}
