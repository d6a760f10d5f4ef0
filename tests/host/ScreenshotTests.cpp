#include "tests/host/BuiltArtefacts.h"
#include "tests/host/PrivateXServer.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace
{
using zel::test::runZelpad;

const juce::Colour background { 0xff0c0c0e };
const juce::Colour meterTrack { 0xff26262b };
const juce::Colour meterBar { 0xffe8b24c };
const juce::Colour meterHot { 0xffff5c4d };

// Inside the level meter's well, near its bottom, where any level above silence draws the bar.
constexpr int meterX = 463;
constexpr int meterY = 50;

bool near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

juce::Image screenshot (const juce::StringArray& extra, const juce::File& bundle = zel::test::builtBundle())
{
    const zel::test::ScratchFolder scratch;
    juce::StringArray arguments { "screenshot", "--plugin", bundle.getFullPathName(),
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

// The label under the first whole key, C1: dark text on the white key, near its bottom.
bool showsTheFirstOctaveLabel (const juce::Image& picture, float scale)
{
    const auto area = (juce::Rectangle<float> (40.0f, 360.0f, 16.0f, 14.0f) * scale).toNearestInt();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (picture.getPixelAt (x, y).getBrightness() < 0.3f)
                return true;
    return false;
}

// How far a picture at a scale is from the picture at 1x, sampled every few pixels of the 1x
// layout: the mean difference of a colour channel, and the share of samples that differ a lot
// (edges of text and lines fall on other pixels at another scale).
struct Likeness
{
    double meanDifference;
    double shareFarOff;
};

Likeness compareWithUnscaled (const juce::Image& unscaled, const juce::Image& scaled, float scale)
{
    double total = 0.0;
    int farOff = 0;
    int samples = 0;
    for (int y = 2; y < unscaled.getHeight(); y += 4)
        for (int x = 2; x < unscaled.getWidth(); x += 4)
        {
            const auto a = unscaled.getPixelAt (x, y);
            const auto b = scaled.getPixelAt (juce::roundToInt ((static_cast<float> (x) + 0.5f) * scale - 0.5f),
                                              juce::roundToInt ((static_cast<float> (y) + 0.5f) * scale - 0.5f));
            const int difference = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
            total += difference;
            farOff += difference > 64 ? 1 : 0;
            ++samples;
        }
    return { total / samples, static_cast<double> (farOff) / samples };
}

// The editor follows the scale a host tells it (VST3 content scaling, LV2's UI scale factor)
// and draws the same layout, crisply, at 1.5 and 2 times the size; a zoom kept by the user
// multiplies it. One test, so that no two editor windows meet on the display.
TEST (ScreenshotTest, DrawsTheSameLayoutAtTheHostsScaleAndTheUsersZoom)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display; run the tests under scripts/with-display.sh";

    const auto unscaled = screenshot ({});
    ASSERT_TRUE (unscaled.isValid());
    EXPECT_TRUE (showsTheFirstOctaveLabel (unscaled, 1.0f));

    const std::pair<float, juce::File> cases[] { { 1.5f, zel::test::builtBundle() },
                                                 { 2.0f, zel::test::builtBundle() },
                                                 { 1.0f, zel::test::builtLv2Bundle() },
                                                 { 2.0f, zel::test::builtLv2Bundle() } };
    for (const auto& [scale, bundle] : cases)
    {
        SCOPED_TRACE (bundle.getFileName() + " at " + juce::String (scale));
        const auto picture = screenshot ({ "--scale", juce::String (scale) }, bundle);
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), juce::roundToInt (720 * scale));
        EXPECT_EQ (picture.getHeight(), juce::roundToInt (400 * scale));
        EXPECT_TRUE (showsTheFirstOctaveLabel (picture, scale));
        const auto meter = picture.getPixelAt (juce::roundToInt (static_cast<float> (meterX) * scale), juce::roundToInt (static_cast<float> (meterY) * scale));
        EXPECT_TRUE (near (meter, meterTrack)) << meter.toDisplayString (false);

        const auto likeness = compareWithUnscaled (unscaled, picture, scale);
        EXPECT_LT (likeness.meanDifference, 6.0);
        EXPECT_LT (likeness.shareFarOff, 0.03);
    }

    // A zoom of 150 % kept in the user's settings, on a host scale of 2.
    const auto settings = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("ZEL PAD/editor.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<ZELPAD_EDITOR zoom=\"150\"/>"));
    const auto zoomed = screenshot ({ "--scale", "2" });
    settings.deleteFile();
    EXPECT_EQ (zoomed.getWidth(), 2160);
    EXPECT_EQ (zoomed.getHeight(), 1200);
    EXPECT_TRUE (showsTheFirstOctaveLabel (zoomed, 3.0f));
}

// zelpad, which takes this process's environment, runs on the named display while this lives.
class ScopedDisplay
{
public:
    explicit ScopedDisplay (const std::string& name)
    {
        if (const auto* current = std::getenv ("DISPLAY"))
            previous = current;
        setenv ("DISPLAY", name.c_str(), 1);
    }

    ~ScopedDisplay()
    {
        if (previous)
            setenv ("DISPLAY", previous->c_str(), 1);
        else
            unsetenv ("DISPLAY");
    }

private:
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedDisplay)
};

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) == b.getPixelAt (x, y) ? 0 : 1;
    return differing;
}

struct LargerThanTheScreen
{
    const char* name;
    juce::File bundle;
    const char* scale;
    int keptZoom;
};

// The window need not fit on the screen: on xvfb-run's 1280 x 1024 screen, a picture wider than
// the screen is the very picture a screen that holds the window gives.
TEST (ScreenshotOffScreenTest, NeedsNoScreenAsLargeAsThePicture)
{
    const zel::test::PrivateXServer small ("1280x1024");
    const zel::test::PrivateXServer large ("2560x1600");
    ASSERT_FALSE (small.name().empty() || large.name().empty()) << "Xvfb did not start";

    const auto settings = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("ZEL PAD/editor.settings");
    const LargerThanTheScreen cases[] { { "VST3", zel::test::builtBundle(), "2", 100 },
                                        { "LV2", zel::test::builtLv2Bundle(), "2", 100 },
                                        { "VST3 zoomed", zel::test::builtBundle(), "1.5", 175 } };
    for (const auto& [name, bundle, scale, zoom] : cases)
    {
        SCOPED_TRACE (juce::String (name) + " at --scale " + scale + ", zoom " + juce::String (zoom) + " %");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithText ("<ZELPAD_EDITOR zoom=\"" + juce::String (zoom) + "\"/>"));

        const auto onScreen = [&] (const zel::test::PrivateXServer& server) {
            const ScopedDisplay display (server.name());
            return screenshot ({ "--scale", scale }, bundle);
        };
        const auto held = onScreen (large);
        const auto offScreen = onScreen (small);
        ASSERT_TRUE (held.isValid() && offScreen.isValid());
        EXPECT_GT (offScreen.getWidth(), 1280);
        ASSERT_EQ (offScreen.getBounds(), held.getBounds());
        EXPECT_EQ (differingPixels (offScreen, held), 0);
    }
    settings.deleteFile();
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
