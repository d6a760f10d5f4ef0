#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace zel::ui
{
// A vertical bar over 60 dB with a caption underneath. It polls the level it
// was given every 33 ms: the bar rises at once and falls by a fifth of the
// remaining gap per tick. It repaints (itself only) when the bar moves by a
// visible amount or changes colour, so a silent meter costs no drawing.
class MeterComponent : public juce::Component,
                       public juce::Timer
{
public:
    // The level must outlive the meter; the meter only reads it.
    MeterComponent (const std::atomic<float>& level, const juce::String& caption);
    ~MeterComponent() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The bar height as a fraction of full scale, 0 to 1.
    float getDisplayValue() const noexcept { return displayValue; }

private:
    bool barLooksDifferent() const;

    const std::atomic<float>* level;
    juce::String caption;
    float displayValue = 0.0f;
    // The bar as last asked to be drawn.
    float shownValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
} // namespace zel::ui
