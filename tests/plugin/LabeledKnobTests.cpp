#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

// The look-and-feel's drawing tests assume the sweep the editor's knobs turn through.
TEST (LabeledKnob, KnobsTurnThroughTheSweepTheDrawingAssumes)
{
    // The slider's default sweep: 1.2 pi to 2.8 pi.
    const juce::Slider::RotaryParameters sweep { juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true };

    PadProcessor processor;
    const zel::ui::LabeledKnob knob (processor.apvts, "bright", "BRIGHT");
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    const auto turns = knob.slider.getRotaryParameters();
    EXPECT_FLOAT_EQ (turns.startAngleRadians, sweep.startAngleRadians);
    EXPECT_FLOAT_EQ (turns.endAngleRadians, sweep.endAngleRadians);
    EXPECT_TRUE (turns.stopAtEnd);
}
