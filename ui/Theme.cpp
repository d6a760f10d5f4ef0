/*
 * Builds the default palette and keeps one process-wide Theme that every caller reaches by
 * reference, so an edit made through mutableTheme() is seen by all later readers.
 */
#include "ui/Theme.h"

namespace zel::ui
{
Theme obsidianTheme()
{
    Theme theme {};
    theme.background = juce::Colour (0xff0c0c0e);
    theme.surface = juce::Colour (0xff141417);
    theme.raised = juce::Colour (0xff1a1a1e);
    theme.track = juce::Colour (0xff26262b);
    theme.outline = juce::Colour (0xff34343b);
    theme.accent = juce::Colour (0xffe8b24c);
    theme.accentBright = juce::Colour (0xfff3d38a);
    theme.secondary = juce::Colour (0xff37b9a8);
    theme.text = juce::Colour (0xffeceae6);
    theme.textDim = juce::Colour (0xffa6988a);
    theme.textFaint = juce::Colour (0xff6f6357);
    theme.hot = juce::Colour (0xffff5c4d);
    // drawRotarySlider multiplies the knob radius by this to get its arc stroke width: radius 40
    // gives 6.4 px.
    theme.knobArcRatio = 0.16f;
    theme.titleFontSize = 22.0f;
    theme.labelFontSize = 12.0f;
    theme.smallFontSize = 10.0f;
    return theme;
}

// Only the first call copies obsidianTheme(); later calls return that same object, including any
// edits.
Theme& mutableTheme()
{
    // A function-local static: the compiler guards its first initialisation
    // against several threads arriving at once.
    static Theme theme = obsidianTheme();
    return theme;
}
} // namespace zel::ui
