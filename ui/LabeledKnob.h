#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zel::ui
{
// A rotary knob bound to one parameter, with its caption above it.
class LabeledKnob : public juce::Component
{
public:
    LabeledKnob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, const juce::String& caption);
    ~LabeledKnob() override;

    void lookAndFeelChanged() override;
    void resized() override;

    juce::Slider slider;
    juce::Label label;

private:
    void styleCaption();

    // Declared last so that it lets go of the slider before the widgets go.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
};
} // namespace zel::ui
