#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zel::ui
{
// The editor's look: the theme's colours on the stock widgets, and rotary
// knobs drawn as a track, a glowing value arc, a body and a pointer capsule.
class ZelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZelLookAndFeel();
    ~ZelLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelLookAndFeel)
};
} // namespace zel::ui
