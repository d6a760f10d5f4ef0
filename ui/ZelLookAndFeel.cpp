/*
 * Puts the shared theme's colours on the stock widgets and paints rotary knobs as layered arcs, a
 * filled body and a pointer. The constructor registers widget colours from mutableTheme() only
 * once. drawRotarySlider reads the theme on every paint, so knob colours and sizes follow later
 * theme edits while the registered widget colours do not. Knob sizes scale from the radius through
 * the theme's knobArcRatio, and the constants below express sizes as multiples of the line width
 * or of the body radius.
 */
#include "ui/ZelLookAndFeel.h"

#include "ui/Theme.h"

namespace zel::ui
{
namespace
{
// Margin cleared on each side of the slider bounds; the halo stroke reaches half a line width
// beyond the radius, into this margin.
constexpr float areaInset = 6.0f;
constexpr juce::uint8 haloAlpha = 0x40;
constexpr float bodyInsetInLines = 1.7f;
constexpr float pointerReach = 0.88f;
constexpr float pointerLength = 0.55f;
constexpr float pointerHalfWidthInLines = 0.32f;

// Rounded caps extend each stroke past its arc ends by half the thickness.
void strokeArc (juce::Graphics& g, const juce::Path& arc, juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

ZelLookAndFeel::ZelLookAndFeel()
{
    // Copied once: the theme never changes while an editor is open.
    const auto& theme = mutableTheme();
    setColour (juce::ResizableWindow::backgroundColourId, theme.background);
    setColour (juce::Slider::textBoxTextColourId, theme.text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, theme.text);
    setColour (juce::ComboBox::backgroundColourId, theme.background);
    setColour (juce::ComboBox::textColourId, theme.text);
    setColour (juce::ComboBox::outlineColourId, theme.outline);
    setColour (juce::ComboBox::arrowColourId, theme.accent);
    setColour (juce::PopupMenu::backgroundColourId, theme.surface);
    // Shares haloAlpha with the knob halo, so menu highlights and the glow match.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accent.withAlpha (haloAlpha));
    setColour (juce::TextButton::buttonColourId, theme.surface);
    setColour (juce::TextButton::buttonOnColourId, theme.accent);
    setColour (juce::TextButton::textColourOffId, theme.textDim);
    setColour (juce::TextButton::textColourOnId, theme.background);
}

ZelLookAndFeel::~ZelLookAndFeel() = default;

void ZelLookAndFeel::drawRotarySlider (juce::Graphics& g,
                                       int x,
                                       int y,
                                       int width,
                                       int height,
                                       float sliderPosProportional,
                                       float rotaryStartAngle,
                                       float rotaryEndAngle,
                                       juce::Slider&)
{
    const auto& theme = mutableTheme();

    const float left = static_cast<float> (x) + areaInset;
    const float top = static_cast<float> (y) + areaInset;
    // Clamped at zero so a tiny slider yields radius 0 and takes the early return below.
    const float w = juce::jmax (0.0f, static_cast<float> (width) - 2.0f * areaInset);
    const float h = juce::jmax (0.0f, static_cast<float> (height) - 2.0f * areaInset);

    const float radius = juce::jmin (w, h) * 0.5f;

    // Without room the 1 px body outline would still leave a dot behind.
    if (radius <= 0.0f)
        return;

    const juce::Point<float> centre (left + w * 0.5f, top + h * 0.5f);
    const float lineW = radius * theme.knobArcRatio;
    // Pulls the stroke centre in by half a line, so the track's outer edge lands on radius.
    const float arcRadius = radius - lineW * 0.5f;

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    strokeArc (g, track, theme.track, lineW);

    // Linear interpolation: start -2.4, end 2.4 and position 0.25 give -1.2 radians.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    juce::Path valueArc;
    valueArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
    // The halo is the same arc twice as thick at low alpha, drawn first so the solid stroke covers
    // its middle.
    strokeArc (g, valueArc, theme.accent.withAlpha (haloAlpha), 2.0f * lineW);
    strokeArc (g, valueArc, theme.accent, lineW);

    const float bodyRadius = radius - bodyInsetInLines * lineW;
    const juce::Rectangle<float> body (centre.x - bodyRadius, centre.y - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);
    g.setColour (theme.raised.brighter (0.1f));
    g.fillEllipse (body);
    g.setColour (theme.outline);
    g.drawEllipse (body, 1.0f);

    const float halfWidth = pointerHalfWidthInLines * lineW;
    const float reach = pointerReach * bodyRadius;
    juce::Path pointer;
    // Built pointing up from the origin, spanning y from -reach to -0.45 reach, so it starts near
    // the rim and stops short of the centre.
    pointer.addRoundedRectangle (-halfWidth, -reach, 2.0f * halfWidth, pointerLength * reach, halfWidth, halfWidth);
    // Rotation about the origin comes before translation, so the capsule swings around the knob
    // centre; angle 0 points straight up, and positive angles turn clockwise.
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    g.setColour (theme.accentBright);
    g.fillPath (pointer);
}
} // namespace zel::ui
