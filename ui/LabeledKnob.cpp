/*
 * Builds a knob: a rotary slider with its value box below and a caption label above. The caption
 * takes its font and colour from the theme both at construction and whenever the look-and-feel
 * changes, and resized stacks the two widgets.
 */
#include "ui/LabeledKnob.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace zel::ui
{
namespace
{
constexpr int knobTextBoxWidth = 72;
constexpr int knobTextBoxHeight = 16;
constexpr int maxKnobCaptionHeight = 16;
} // namespace

LabeledKnob::LabeledKnob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, const juce::String& caption)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The box is 72 by 16 pixels, and false leaves it editable, so a value can be typed in.
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, knobTextBoxWidth, knobTextBoxHeight);
    addAndMakeVisible (slider);

    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    styleCaption();
    addAndMakeVisible (label);

    // Last: the attachment hands the slider the parameter's range and value.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramId, slider);
}

LabeledKnob::~LabeledKnob() = default;

void LabeledKnob::lookAndFeelChanged()
{
    styleCaption();
}

void LabeledKnob::resized()
{
    // The caption takes at most 16 pixels: at height 100 it gets 0 to 16 and the slider the
    // remaining 84; at height 10 the caption gets all 10 and the slider none.
    const int captionHeight = juce::jmin (getHeight(), maxKnobCaptionHeight);
    label.setBounds (0, 0, getWidth(), captionHeight);
    slider.setBounds (0, captionHeight, getWidth(), getHeight() - captionHeight);
}

void LabeledKnob::styleCaption()
{
    const auto& theme = mutableTheme();
    label.setFont (monoFont (theme.labelFontSize, true));
    label.setColour (juce::Label::textColourId, theme.textDim);
}
} // namespace zel::ui
