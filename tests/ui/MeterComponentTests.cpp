/*
 * Tests zel::ui::MeterComponent by calling its timerCallback by hand against a std::atomic level
 * the meter is given, then reading getDisplayValue and the pixels of a component snapshot. Because
 * no timer runs, each tick is one deterministic step the test controls. The cases fix how a level
 * maps to the display value, how the display rises and decays from tick to tick, and that meters
 * too small for a bar draw the same at full level as at silence.
 */
#include "tests/support/ObsidianColours.h"
#include "ui/MeterComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <limits>

namespace
{
// Bounds are set before the snapshot so each test chooses the meter's size; the scale of 1 makes
// image pixels match component coordinates.
juce::Image snapshot (zel::ui::MeterComponent& meter, int width, int height)
{
    meter.setBounds (0, 0, width, height);
    return meter.createComponentSnapshot (meter.getLocalBounds(), true, 1.0f);
}

// Walks only a's width and height, so callers compare snapshots of one size.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (MeterComponent, OneTickShowsTheLevelOnASixtyDecibelScale)
{
    struct Case
    {
        float level;
        float display;
        juce::Colour bar; // near the bottom of the well
    };

    // Display is 1 plus the level in dBFS over 60, clamped to 0..1: 0.5 is -6.0206 dB, giving 1 -
    // 0.100343 = 0.899657; 0.0001 is -80 dB, below the scale, so 0. Levels above 1 clamp to 1, and
    // negative or NaN levels give 0.
    const Case cases[] {
        { 1.0f, 1.0f, obsidian::hot },
        { 2.0f, 1.0f, obsidian::hot },
        { 0.6f, 0.926050f, obsidian::hot }, // -4.44 dBFS
        { 0.5f, 0.899657f, obsidian::accent }, // -6.02 dBFS
        { 0.0001f, 0.0f, obsidian::track },
        { 0.0f, 0.0f, obsidian::track },
        { -0.5f, 0.0f, obsidian::track },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, obsidian::track },
    };

    for (const auto& c : cases)
    {
        std::atomic<float> level { c.level };
        zel::ui::MeterComponent meter (level, "OUT");
        meter.timerCallback();

        EXPECT_NEAR (meter.getDisplayValue(), c.display, 1.0e-5f) << "level " << c.level;
        // A 52 x 44 meter has a 48 x 25 well from y = 2 to 27.
        EXPECT_EQ (snapshot (meter, 52, 44).getPixelAt (26, 25), c.bar) << "level " << c.level;
    }
}

TEST (MeterComponent, RisesAtOnceAndFallsByAFifthPerTick)
{
    std::atomic<float> level { 1.0f };
    zel::ui::MeterComponent meter (level, "OUT");
    meter.timerCallback();
    ASSERT_EQ (meter.getDisplayValue(), 1.0f);

    level = 0.0f;
    const float falls[] { 0.8f, 0.64f, 0.512f, 0.4096f };
    for (const float expected : falls)
    {
        meter.timerCallback();
        EXPECT_NEAR (meter.getDisplayValue(), expected, 1.0e-6f);
    }

    // Each tick at level 0 multiplies the display by 0.8, so it first drops below 0.01 after n
    // ticks with 0.8^n < 0.01, n > 20.64: 21 ticks, the four above included.
    int ticks = static_cast<int> (std::size (falls));
    while (meter.getDisplayValue() >= 0.01f && ticks < 100)
    {
        meter.timerCallback();
        ++ticks;
    }
    EXPECT_EQ (ticks, 21);

    // The rise skips the decay: one tick at full level restores 1 from near zero.
    level = 1.0f;
    meter.timerCallback();
    EXPECT_EQ (meter.getDisplayValue(), 1.0f);
}

TEST (MeterComponent, TinyMeterShowsNoBar)
{
    const std::pair<int, int> sizes[] { { 52, 15 }, { 52, 8 }, { 4, 44 }, { 2, 44 } };

    for (const auto& [width, height] : sizes)
    {
        std::atomic<float> level { 0.0f };
        zel::ui::MeterComponent meter (level, "OUT");
        // The reference is taken before any tick, at level 0.
        const auto silent = snapshot (meter, width, height);

        level = 1.0f;
        meter.timerCallback();
        ASSERT_EQ (meter.getDisplayValue(), 1.0f);
        EXPECT_TRUE (samePixels (snapshot (meter, width, height), silent)) << width << " x " << height;
    }
}
