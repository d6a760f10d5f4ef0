#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

// A continuous parameter that behaves like the framework's float parameter,
// except that a normalised value that is not a number is ignored, and so is
// text that cannot be read. Hosts can send NaN through automation or their
// controller interface, and the framework's parameter would store it: one NaN
// poisons every voice and the reverb's memories until the instance is removed.
class PadParameter final : public juce::RangedAudioParameter
{
public:
    // Reads a typed value in the parameter's own units; nothing when the text is not one.
    using TextReader = std::optional<float> (*) (const juce::String&);

    PadParameter (const juce::ParameterID& id,
                  const juce::String& name,
                  juce::NormalisableRange<float> range,
                  float defaultValue,
                  const juce::AudioParameterFloatAttributes& attributes,
                  TextReader textToValue);

    // The value in the parameter's own units.
    float get() const noexcept { return value.load(); }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    const juce::NormalisableRange<float> range;
    const float defaultValue;
    std::atomic<float> value;
    std::function<juce::String (float, int)> valueToText;
    TextReader textToValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadParameter)
};
