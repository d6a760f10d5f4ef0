/*
 * A timer polls the shared level every tick and maps it onto a 0 to 1 bar over 60 dB. The bar
 * rises at once and falls by a fixed share of the gap each tick. It repaints only when the change
 * would show on screen or the bar crosses into the hot colour. shownValue records what was last
 * painted, so small steps add up until they become visible. paint draws the caption along the
 * bottom, the empty well, and the bar rising from the well's floor.
 */
#include "ui/MeterComponent.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <cmath>

namespace zel::ui
{
namespace
{
constexpr int tickMs = 33;
constexpr float rangeDecibels = 60.0f;
constexpr float fallPerTick = 0.2f;
constexpr float hotThreshold = 0.92f;
constexpr int maxCaptionHeight = 15;
constexpr int wellInset = 2;
constexpr float cornerSize = 3.0f;
// A quarter of a screen pixel: less than anti-aliasing can show.
constexpr float visibleStepInPixels = 0.25f;

int wellHeight (int meterHeight)
{
    // At height 100 the caption takes 15 and the insets 4, leaving 81; at height 10 the result
    // would be -4 and is held at 0.
    return juce::jmax (0, meterHeight - juce::jmin (meterHeight, maxCaptionHeight) - 2 * wellInset);
}
} // namespace

MeterComponent::MeterComponent (const std::atomic<float>& levelToShow, const juce::String& captionText)
    : level (&levelToShow),
      caption (captionText)
{
    startTimer (tickMs);
}

MeterComponent::~MeterComponent()
{
    stopTimer();
}

void MeterComponent::timerCallback()
{
    const float v = level->load (std::memory_order_relaxed);

    // Written so that NaN, like silence, gives 0.
    const float fraction = v > 0.0f ? (juce::jmax (20.0f * std::log10 (v), -rangeDecibels) + rangeDecibels) / rangeDecibels
                                    : 0.0f;
    const float target = fraction < 0.0f ? 0.0f : juce::jmin (fraction, 1.0f);

    if (displayValue < target)
        displayValue = target;
    else
        displayValue += (target - displayValue) * fallPerTick;

    if (barLooksDifferent())
    {
        // shownValue moves only when a repaint is asked for, so the check measures the distance
        // from the last drawn bar.
        shownValue = displayValue;
        repaint();
    }
}

bool MeterComponent::barLooksDifferent() const
{
    // Crossing 0.92 in either direction changes the colour, so it always repaints.
    if ((displayValue > hotThreshold) != (shownValue > hotThreshold))
        return true;
    // The well's height in screen pixels: an 81-pixel well at scale 2 is 162, so a change of
    // 0.0016 gives 0.26 pixels, which passes the 0.25 step.
    const auto screenPixels = static_cast<float> (wellHeight (getHeight())) * juce::Component::getApproximateScaleFactorForComponent (this);
    return std::abs (displayValue - shownValue) * screenPixels >= visibleStepInPixels;
}

void MeterComponent::paint (juce::Graphics& g)
{
    const auto& theme = mutableTheme();
    const int width = getWidth();
    const int height = getHeight();

    const int captionHeight = juce::jmin (height, maxCaptionHeight);
    g.setColour (theme.textFaint);
    g.setFont (monoFont (theme.smallFontSize, true));
    g.drawText (caption, 0, height - captionHeight, width, captionHeight, juce::Justification::centred, true);

    const juce::Rectangle<int> inner (wellInset, wellInset, juce::jmax (0, width - 2 * wellInset), wellHeight (height));
    g.setColour (theme.track);
    g.fillRoundedRectangle (inner.toFloat(), cornerSize);

    const auto innerHeight = static_cast<float> (inner.getHeight());
    const float bottom = static_cast<float> (wellInset) + innerHeight;
    // The bar grows up from the well's floor: with a well of 81 and displayValue 0.5, bottom is 83
    // and top is 42.5.
    const float top = bottom - displayValue * innerHeight;
    g.setColour (displayValue > hotThreshold ? theme.hot : theme.accent);
    g.fillRoundedRectangle (static_cast<float> (wellInset),
                            top,
                            static_cast<float> (inner.getWidth()),
                            juce::jmax (0.0f, bottom - top),
                            cornerSize);
}
} // namespace zel::ui
