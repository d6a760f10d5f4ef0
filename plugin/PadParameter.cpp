#include "plugin/PadParameter.h"

#include <cmath>

PadParameter::PadParameter (const juce::ParameterID& idToUse,
                            const juce::String& nameToUse,
                            juce::NormalisableRange<float> rangeToUse,
                            float defaultValueToUse,
                            const juce::AudioParameterFloatAttributes& attributes)
    : juce::RangedAudioParameter (idToUse, nameToUse, attributes.getAudioProcessorParameterWithIDAttributes()),
      range (rangeToUse),
      defaultValue (defaultValueToUse),
      value (defaultValueToUse),
      valueToText (attributes.getStringFromValueFunction()),
      textToValue (attributes.getValueFromStringFunction())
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

float PadParameter::getValueForText (const juce::String& text) const { return convertTo0to1 (textToValue (text)); }
