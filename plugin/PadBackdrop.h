#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the editor shows behind its controls: the background with its glow, the
// brand mark, the title and the subtitle. None of it ever changes, so it is
// drawn once per size and scale into an image that later repaints reuse.
class PadBackdrop final : public juce::Component
{
public:
    PadBackdrop();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadBackdrop)
};
