#pragma once

#include "ui/MeterComponent.h"
#include "ui/ZelLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <vector>

class PadProcessor;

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
