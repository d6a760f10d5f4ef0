/*
 * Tests ZelLookAndFeel::drawRotarySlider by drawing a knob into a transparent ARGB image and
 * probing single pixels at polar positions. Geometry recomputes the knob's layout from the area (a
 * 6 px margin on every side, a radius from the smaller remaining side, then the line width and the
 * arc and body radii), so probes land on the track, the pointer, the body or its outline. drawKnob
 * uses a fresh look-and-feel and slider each time, always with the default sweep, so no state
 * carries between drawings.
 */
#include "tests/support/ObsidianColours.h"
#include "ui/ZelLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The editor's knobs keep the slider's default sweep: 1.2 pi to 2.8 pi.
const juce::Slider::RotaryParameters sweep { juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true };

// The image starts fully transparent, and the Graphics lives in its own scope so it is gone before
// the image is returned.
juce::Image drawKnob (int width, int height, float position)
{
    zel::ui::ZelLookAndFeel lookAndFeel;
    juce::Slider slider;
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, 0, 0, width, height, position, sweep.startAngleRadians, sweep.endAngleRadians, slider);
    }
    return image;
}

// The knob drawn into a width x height area.
struct Geometry
{
    // For 120 x 120: w = h = 108, radius 54, centre (60, 60), lineW 8.64, arcRadius 49.68,
    // bodyRadius 54 - 14.688 = 39.312.
    explicit Geometry (int width, int height)
    {
        const float w = static_cast<float> (width) - 12.0f;
        const float h = static_cast<float> (height) - 12.0f;
        radius = juce::jmin (w, h) * 0.5f;
        centre = { 6.0f + w * 0.5f, 6.0f + h * 0.5f };
        lineW = radius * 0.16f;
        arcRadius = radius - lineW * 0.5f;
        bodyRadius = radius - 1.7f * lineW;
    }

    // The pixel under the point at this distance from the centre, with the
    // angle clockwise from twelve o'clock.
    juce::Colour pixelAt (const juce::Image& image, float angle, float distance) const
    {
        // Screen y grows downwards, hence minus cos; floor picks the pixel whose square contains
        // the point.
        const auto x = static_cast<int> (std::floor (centre.x + distance * std::sin (angle)));
        const auto y = static_cast<int> (std::floor (centre.y - distance * std::cos (angle)));
        return image.getPixelAt (x, y);
    }

    float radius;
    juce::Point<float> centre;
    float lineW;
    float arcRadius;
    float bodyRadius;
};

// Any pixel with non-zero alpha counts as drawn.
bool isEmpty (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

TEST (ZelLookAndFeel, KnobWithoutRoomDrawsNothing)
{
    // Each area leaves no room after the 12 px of margins: 12 gives a radius of 0, 5 a negative
    // one, and in 100 x 12 the smaller side decides.
    const std::pair<int, int> areas[] { { 12, 12 }, { 5, 5 }, { 100, 12 }, { 12, 100 } };

    for (const auto& [width, height] : areas)
        EXPECT_TRUE (isEmpty (drawKnob (width, height, 0.5f))) << width << " x " << height;
}

TEST (ZelLookAndFeel, PointerAndValueArcFollowThePosition)
{
    struct Case
    {
        float position;
        float pointerAngle;
        float otherEndAngle;
        juce::Colour arcAtTop;
    };

    // Angle 0 (twelve o'clock) equals 2 pi, the middle of the 1.2 pi to 2.8 pi sweep, so the arc
    // there shows track at position 0 and accent at position 1.
    const Case cases[] {
        { 0.0f, sweep.startAngleRadians, sweep.endAngleRadians, obsidian::track },
        { 1.0f, sweep.endAngleRadians, sweep.startAngleRadians, obsidian::accent },
    };

    const Geometry knob (120, 120);
    for (const auto& c : cases)
    {
        const auto image = drawKnob (120, 120, c.position);

        // Several reaches sample the pointer along its length; the far end of the sweep shows
        // plain body, with no second pointer.
        for (const float reach : { 0.45f, 0.6f, 0.75f, 0.85f })
        {
            EXPECT_EQ (knob.pixelAt (image, c.pointerAngle, reach * knob.bodyRadius), obsidian::accentBright)
                << "position " << c.position << ", reach " << reach;
            EXPECT_EQ (knob.pixelAt (image, c.otherEndAngle, reach * knob.bodyRadius), obsidian::knobBody)
                << "position " << c.position << ", reach " << reach;
        }

        EXPECT_EQ (knob.pixelAt (image, 0.0f, knob.arcRadius), c.arcAtTop) << "position " << c.position;
    }
}

TEST (ZelLookAndFeel, NonSquareAreaGetsACentredCircle)
{
    // 200 x 100 gives w = 188, h = 88, so radius 44 centred at (100, 50); the swapped area mirrors
    // it.
    const std::pair<int, int> areas[] { { 200, 100 }, { 100, 200 } };

    for (const auto& [width, height] : areas)
    {
        const auto image = drawKnob (width, height, 0.0f);
        const Geometry knob (width, height);
        const auto quarter = juce::MathConstants<float>::halfPi;

        EXPECT_EQ (knob.pixelAt (image, 0.0f, 0.0f), obsidian::knobBody) << width << " x " << height;

        // Three o'clock and nine o'clock lie on the track; just outside the
        // knob's radius, in every direction, nothing is drawn.
        EXPECT_EQ (knob.pixelAt (image, quarter, knob.arcRadius), obsidian::track) << width << " x " << height;
        // Three and nine o'clock are 2.5 pi and 3.5 pi modulo 2 pi, both inside the sweep, so the
        // track covers them.
        EXPECT_EQ (knob.pixelAt (image, 3.0f * quarter, knob.arcRadius), obsidian::track) << width << " x " << height;
        // Two pixels past the radius clears the antialiased rim.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (knob.pixelAt (image, static_cast<float> (i) * quarter, knob.radius + 2.0f).getAlpha(), 0)
                << width << " x " << height << ", direction " << i;
    }
}

TEST (ZelLookAndFeel, BodyIsOutlined)
{
    // At 60 x 60 the body's lower edge, in the gap of the track, falls near a
    // pixel's middle, so the 1 px outline covers that pixel almost entirely.
    const Geometry knob (60, 60);
    const auto image = drawKnob (60, 60, 0.5f);
    // At 60 x 60: radius 24, lineW 3.84, bodyRadius 17.472, centre 30, so the probe at pi (six
    // o'clock, inside the gap from 0.8 pi to 1.2 pi) sits at y = 47.47, in pixel 47.
    const auto edge = knob.pixelAt (image, juce::MathConstants<float>::pi, knob.bodyRadius);

    // A tolerance of 2 per channel and alpha of at least 0xf0 allow for antialiasing at the edge.
    EXPECT_NEAR (edge.getRed(), obsidian::outline.getRed(), 2);
    EXPECT_NEAR (edge.getGreen(), obsidian::outline.getGreen(), 2);
    EXPECT_NEAR (edge.getBlue(), obsidian::outline.getBlue(), 2);
    EXPECT_GE (edge.getAlpha(), 0xf0);
}
