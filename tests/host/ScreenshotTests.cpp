#include "tests/host/BuiltArtefacts.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
using zel::test::runZelpad;

const juce::Colour background { 0xff0c0c0e };
const juce::Colour meterTrack { 0xff26262b };
const juce::Colour meterBar { 0xffe8b24c };
const juce::Colour meterHot { 0xffff5c4d };

// Inside the level meter's well, near its bottom, where any level above silence draws the bar.
constexpr int meterX = 511;
constexpr int meterY = 50;

bool near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

juce::Image screenshot (const juce::StringArray& extra)
{
    const zel::test::ScratchFolder scratch;
    juce::StringArray arguments { "screenshot", "--plugin", zel::test::builtBundle().getFullPathName(),
                                  "--out", scratch.file ("editor.png").getFullPathName() };
    arguments.addArray (extra);

    const auto result = runZelpad (arguments);
    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    return juce::ImageFileFormat::loadFrom (scratch.file ("editor.png"));
}

// One test for both pictures: tests may run in parallel, and two editor windows on the same
// display would overlap.
TEST (ScreenshotTest, ShowsTheWholeEditorAndHeldNotesOnItsLevelMeter)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display; run the tests under scripts/with-display.sh";

    const auto silent = screenshot ({});
    ASSERT_TRUE (silent.isValid());
    EXPECT_EQ (silent.getWidth(), 720);
    EXPECT_EQ (silent.getHeight(), 400);
    for (const auto& corner : { juce::Point { 2, 2 }, juce::Point { 717, 2 }, juce::Point { 2, 397 }, juce::Point { 717, 397 } })
        EXPECT_TRUE (near (silent.getPixelAt (corner.x, corner.y), background))
            << corner.toString() << ": " << silent.getPixelAt (corner.x, corner.y).toDisplayString (false);
    EXPECT_TRUE (near (silent.getPixelAt (meterX, meterY), meterTrack)) << silent.getPixelAt (meterX, meterY).toDisplayString (false);

    const auto playing = screenshot ({ "--note", "48:110", "--note", "55:100", "--note", "64:90" });
    ASSERT_TRUE (playing.isValid());
    const auto meter = playing.getPixelAt (meterX, meterY);
    EXPECT_TRUE (near (meter, meterBar) || near (meter, meterHot)) << meter.toDisplayString (false);
}

TEST (ScreenshotWithoutDisplayTest, SaysADisplayIsNeededAndWritesNothing)
{
    const zel::test::ScratchFolder scratch;
    const auto output = scratch.file ("editor.png");

    const auto result = runZelpad ({ "screenshot", "--plugin", zel::test::builtBundle().getFullPathName(), "--out", output.getFullPathName() },
                                   zel::test::Display::none);

    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.standardError.contains ("X display")) << result.standardError;
    EXPECT_TRUE (result.standardError.contains ("xvfb-run")) << result.standardError;
    EXPECT_FALSE (output.exists());
}
} // namespace
