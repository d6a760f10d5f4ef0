#pragma once

#include "ui/MeterComponent.h"
#include "ui/ZelLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <vector>

class PadProcessor;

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

// The ZEL PAD window: a painted header with the meter and the preset box, a
// grid of captioned knobs and an on-screen keyboard. Fixed at 720 x 400.
class PadEditor : public juce::AudioProcessorEditor,
                  public juce::Timer
{
public:
    // One control of the grid.
    struct Cell
    {
        juce::String paramId;
        juce::String caption;
    };

    explicit PadEditor (PadProcessor& p);
    ~PadEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;

    std::vector<Cell> cells;
    juce::OwnedArray<juce::Component> controls;
    PadProcessor& padProcessor;
    zel::ui::ZelLookAndFeel lookAndFeel;
    juce::ComboBox presetBox;
    zel::ui::MeterComponent meter;
    juce::MidiKeyboardComponent keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadEditor)
};
