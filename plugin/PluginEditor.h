#pragma once

#include "plugin/PadBackdrop.h"
#include "plugin/PadKeyboard.h"
#include "plugin/PresetBrowser.h"
#include "ui/LabeledKnob.h"
#include "ui/MeterComponent.h"
#include "ui/ZelLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <vector>

class PadProcessor;

// The ZEL PAD window: a painted header with the meter and the preset box, a
// grid of captioned knobs and an on-screen keyboard, laid out at 720 x 400 and
// drawn at the user's zoom (the window's size) times the host's scale (the
// framework's transform of the whole editor). Nothing repaints unless it
// changes: the backdrop is cached, the meter redraws only itself.
class PadEditor : public juce::AudioProcessorEditor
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

    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

    // The zoom in percent; a zoom set is remembered for the windows opened after it.
    int getZoomPercent() const noexcept { return zoomPercent; }
    void setZoomPercent (int percent);
    // A zoom for this window alone, as for a screen too small for the one remembered.
    void showAtZoom (int percent);

    // What a right-click on the background offers: the zoom steps, the current one ticked.
    juce::PopupMenu createZoomMenu();

private:
    void applyZoom();

    std::vector<Cell> cells;
    juce::OwnedArray<juce::Component> controls;
    PadProcessor& padProcessor;
    zel::ui::ZelLookAndFeel lookAndFeel;
    // Holds the 720 x 400 layout and scales it by the zoom: the window grows
    // like any resized editor, which every host and the app follow.
    juce::Component content;
    PadBackdrop backdrop;
    PresetBrowser presets;
    zel::ui::MeterComponent meter;
    PadKeyboard keyboard;
    int zoomPercent = 100;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadEditor)
};
