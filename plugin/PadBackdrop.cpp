/*
 * Paints the editor's fixed backdrop from the theme: a solid fill, then a faint radial glow in the
 * secondary colour fading to transparent, then the brand mark, title and subtitle at fixed pixel
 * positions.
 */
#include "plugin/PadBackdrop.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace
{
constexpr float glowCentreY = 110.0f;
constexpr float glowEdgeY = 380.0f;
constexpr juce::uint8 glowAlpha = 0x1a;
} // namespace

PadBackdrop::PadBackdrop()
{
    setOpaque (true);
    // The framework's cache draws it at the screen's own pixel scale: crisp at any zoom.
    setBufferedToImage (true);
    // Clicks on the background belong to the editor (its zoom menu).
    setInterceptsMouseClicks (false, false);
}

void PadBackdrop::paint (juce::Graphics& g)
{
    const auto& theme = zel::ui::mutableTheme();
    const float centreX = static_cast<float> (getWidth()) * 0.5f;

    g.fillAll (theme.background);
    // This is a radial gradient centred at (centreX, 110). It reaches full transparency 270 px
    // out, the distance to (centreX, 380).
    g.setGradientFill (juce::ColourGradient (theme.secondary.withAlpha (glowAlpha),
                                             centreX,
                                             glowCentreY,
                                             theme.background.withAlpha (static_cast<juce::uint8> (0)),
                                             centreX,
                                             glowEdgeY,
                                             true));
    // The whole area was already filled, so this second fill lays the glow on top of the
    // background.
    g.fillAll();

    g.setColour (theme.accent);
    g.setFont (zel::ui::monoFont (theme.smallFontSize + 1.0f, true));
    // The text uses fixed coordinates from the top left, so a wider component moves only the
    // glow's centre, not the text.
    g.drawText ("ZEL", 20, 16, 60, 14, juce::Justification::left, true);

    g.setColour (theme.text);
    g.setFont (zel::ui::sansFont (theme.titleFontSize, true));
    g.drawText ("PAD", 20, 28, 380, 30, juce::Justification::left, true);

    g.setColour (theme.textFaint);
    g.setFont (zel::ui::sansFont (theme.smallFontSize + 1.0f, false));
    g.drawText ("Additive evolving pad", 20, 58, 380, 16, juce::Justification::left, true);
}
