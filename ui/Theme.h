#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zel::ui
{
// The one palette of ZEL PAD: every painter reads it when it paints.
struct Theme
{
    juce::Colour background;
    juce::Colour surface;
    juce::Colour raised;
    juce::Colour track;
    juce::Colour outline;
    juce::Colour accent;
    juce::Colour accentBright;
    juce::Colour secondary;
    juce::Colour text;
    juce::Colour textDim;
    juce::Colour textFaint;
    juce::Colour hot;

    float knobArcRatio;
    float titleFontSize;
    float labelFontSize;
    float smallFontSize;
};

// The dark palette with the amber accent.
Theme obsidianTheme();

// The process-wide theme, filled from obsidianTheme() at the first call.
Theme& mutableTheme();
} // namespace zel::ui
