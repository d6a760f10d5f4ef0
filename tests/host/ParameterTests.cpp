/*
 * Checks the built plug-in's parameters as a host sees them: their order and names, the text shown
 * at the default, at both ends and at the middle, the reading of typed text, and whether zelpad's
 * --param resolution agrees with the plug-in's own parsing. Tests load the bundle with
 * loadBuiltPlugin and look parameters up by ID through findParameter, or by name for the wrapper's
 * Program. They compare the results against the expectedParameters and typedTexts tables. The
 * HostileValue cases push extreme normalised values through every parameter and through a program
 * change, then render a chord to check that the sound stays finite and the stored values stay in
 * range.
 */
#include "plugin/ParameterTable.h"
#include "tests/host/HostedPlugin.h"
#include "tools/host/HostedParameters.h"
#include "tools/host/ParameterSetting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using zel::test::loadBuiltPlugin;

// Compares names truncated to 1024 characters, returns the first match, and returns nullptr when
// nothing matches. Used for the wrapper's parameters, which have empty IDs.
juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;
    return nullptr;
}

struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* defaultText;
    const char* minimumText;
    const char* maximumText;
    const char* halfWayText; // at normalised 0.5, where the skews show
};

// Listed in the plug-in's order, since the listing test checks index i against row i. Volume's
// -10.0 dB at 0.5 follows from the skew used in typedTexts: -60 + 66 × 0.5^0.4 ≈ -9.98 dB.
const ExpectedParameter expectedParameters[] {
    { "bright", "Brightness", "50 %", "0 %", "100 %", "50 %" },
    { "motion", "Motion", "50 %", "0 %", "100 %", "50 %" },
    { "shimmer", "Shimmer", "40 %", "0 %", "100 %", "50 %" },
    { "odd", "Odd/Even", "50 %", "0 %", "100 %", "50 %" },
    { "attack", "Attack", "1.00 s", "50 ms", "8.00 s", "838 ms" },
    { "release", "Release", "2.50 s", "50 ms", "12.00 s", "1.24 s" },
    { "space", "Space", "35 %", "0 %", "100 %", "50 %" },
    { "drive", "Drive", "10 %", "0 %", "100 %", "50 %" },
    { "volume", "Volume", "-10.0 dB", "-60.0 dB", "6.0 dB", "-10.0 dB" },
};

TEST (HostedParametersTest, AreOurNineInOrderThenTheWrappersBypassAndProgram)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    // The nine plug-in parameters come at indices 0 to 8, followed by two wrapper parameters with
    // empty IDs.
    const auto listed = zel::host::listAutomatableParameters (*instance);
    ASSERT_EQ (listed.size(), std::size (expectedParameters) + 2);

    for (size_t i = 0; i < std::size (expectedParameters); ++i)
    {
        SCOPED_TRACE (expectedParameters[i].id);
        EXPECT_EQ (listed[i].index, static_cast<int> (i));
        EXPECT_EQ (listed[i].id, expectedParameters[i].id);
        EXPECT_EQ (listed[i].name, expectedParameters[i].name);
    }

    EXPECT_EQ (listed[9].name, "Bypass");
    EXPECT_EQ (listed[9].id, "");
    EXPECT_EQ (listed[10].name, "Program");
    EXPECT_EQ (listed[10].id, "");
}

// Each case loads a fresh instance, so a value set by one test never reaches another.
class HostedParameterTest : public ::testing::TestWithParam<ExpectedParameter>
{
protected:
    void SetUp() override
    {
        instance = loadBuiltPlugin();
        ASSERT_NE (instance, nullptr);
        // A failed assertion in SetUp stops the test before its body can use a null hosted.
        hosted = zel::host::findParameter (*instance, GetParam().id);
        ASSERT_NE (hosted, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorParameter* hosted = nullptr;
};

TEST_P (HostedParameterTest, StartsAtItsDefaultWithTheDefaultsText)
{
    // An exact float comparison: a freshly loaded parameter must hold its default unchanged.
    EXPECT_EQ (hosted->getValue(), hosted->getDefaultValue());
    EXPECT_EQ (hosted->getCurrentValueAsText(), GetParam().defaultText);
    EXPECT_EQ (hosted->getText (hosted->getDefaultValue(), 1024), GetParam().defaultText);
}

TEST_P (HostedParameterTest, ShowsItsRangeEndsAndMiddleInItsOwnUnits)
{
    EXPECT_EQ (hosted->getText (0.0f, 1024), GetParam().minimumText);
    EXPECT_EQ (hosted->getText (1.0f, 1024), GetParam().maximumText);
    EXPECT_EQ (hosted->getText (0.5f, 1024), GetParam().halfWayText);
}

TEST_P (HostedParameterTest, IsAContinuousAutomatableParameter)
{
    EXPECT_TRUE (hosted->isAutomatable());
    EXPECT_FALSE (hosted->isDiscrete());
    // Units are part of the text itself, so the label must be empty.
    EXPECT_EQ (hosted->getLabel(), "");
}

INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          HostedParameterTest,
                          ::testing::ValuesIn (expectedParameters),
                          [] (const auto& testInfo) { return std::string (testInfo.param.id); });

// normalised is what getValueForText must return, within 1e-4, and shownAfterwards is getText of
// that value. For example, 300 ms on attack, whose range is 0.05 to 8 s, gives ((0.3 − 0.05) /
// 7.95)^0.3 ≈ 0.354.
struct TypedText
{
    const char* id;
    const char* typed;
    double normalised;
    const char* shownAfterwards;
};

// Typed text reads in its unit, or a bare number in the parameter's own units; then the range
// clamps it. Text that is neither leaves the value as it was (here the defaults).
const TypedText typedTexts[] {
    { "bright", "50 %", 0.5, "50 %" },
    { "bright", "50%", 0.5, "50 %" },
    { "bright", "0.5", 0.5, "50 %" },
    { "bright", "250 %", 1.0, "100 %" },
    { "attack", "300 ms", std::pow ((0.3 - 0.05) / 7.95, 0.3), "300 ms" },
    { "attack", "2.5 s", std::pow ((2.5 - 0.05) / 7.95, 0.3), "2.50 s" },
    { "attack", "250", 1.0, "8.00 s" },
    { "attack", "fast", std::pow ((1.0 - 0.05) / 7.95, 0.3), "1.00 s" },
    { "attack", "2 min", std::pow ((1.0 - 0.05) / 7.95, 0.3), "1.00 s" },
    { "volume", "-6dB", std::pow (54.0 / 66.0, 2.5), "-6.0 dB" },
    { "volume", "abc", std::pow (50.0 / 66.0, 2.5), "-10.0 dB" },
    { "volume", "50 %", std::pow (50.0 / 66.0, 2.5), "-10.0 dB" },
};

class TypedTextTest : public ::testing::TestWithParam<TypedText>
{
};

TEST_P (TypedTextTest, BecomesTheNormalisedValueThePluginParses)
{
    // A fresh instance per case means unreadable text leaves the default value, which is what the
    // rows for "fast", "2 min", "abc" and volume's "50 %" expect.
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    auto* hosted = zel::host::findParameter (*instance, GetParam().id);
    ASSERT_NE (hosted, nullptr);

    const auto value = hosted->getValueForText (GetParam().typed);
    EXPECT_NEAR (value, GetParam().normalised, 1e-4);
    EXPECT_EQ (hosted->getText (value, 1024), GetParam().shownAfterwards);
}

// The row index is added to the ID because several rows share one ID.
INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          TypedTextTest,
                          ::testing::ValuesIn (typedTexts),
                          [] (const auto& testInfo) { return std::string (testInfo.param.id) + std::to_string (testInfo.index); });
// What the host shows for a parameter, typed back into the host, gives the same text again.
TEST (HostedTextsTest, EveryShownTextReadsBackAsItself)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    for (const auto& expected : expectedParameters)
    {
        auto* hosted = zel::host::findParameter (*instance, expected.id);
        ASSERT_NE (hosted, nullptr) << expected.id;
        // 201 normalised values from 0 to 1 in steps of 0.005; the text for each must read back as
        // the same text.
        for (int step = 0; step <= 200; ++step)
        {
            const auto text = hosted->getText (static_cast<float> (step) / 200.0f, 1024);
            ASSERT_EQ (hosted->getText (hosted->getValueForText (text), 1024), text) << expected.id;
        }
    }
}

// zelpad reads --param with the plug-in's own grammar: it takes, with the plug-in's reading, what
// the plug-in reads in range, and refuses what the plug-in would ignore.
TEST (ParameterSettingTest, TakesWhatThePluginReadsAndRefusesWhatItIgnores)
{
    struct Case
    {
        const char* id;
        const char* typed;
        bool taken;
    };
    // Different letter case, an exponent, a leading plus and a bare number are taken. Another
    // parameter's unit, a misplaced %, an unknown unit and an exponent that overflows a double are
    // refused.
    const Case cases[] {
        { "attack", "300 MS", true },
        { "attack", "1e3 ms", true },
        { "attack", "2S", true },
        { "volume", "-6 db", true },
        { "bright", "+0.25", true },
        { "bright", "12.5%", true },
        { "bright", "50 ms", false },
        { "bright", "%50", false },
        { "attack", "2 min", false },
        { "attack", "1e999 s", false },
        { "volume", "50 %", false },
    };
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + "=" + c.typed);
        auto* hosted = zel::host::findParameter (*instance, c.id);
        ASSERT_NE (hosted, nullptr);
        zel::host::ResolvedSetting resolved;
        const auto result = zel::host::resolveParameterSetting (*instance, { c.id, c.typed }, resolved);

        // When a setting is taken, zelpad's value must equal the plug-in's exactly. When it is
        // refused, the plug-in's own parser must also fall back to the current value.
        EXPECT_EQ (result.wasOk(), c.taken) << result.getErrorMessage();
        if (c.taken)
            EXPECT_EQ (resolved.normalisedValue, hosted->getValueForText (c.typed));
        else
            EXPECT_EQ (hosted->getValueForText (c.typed), hosted->getValue()) << "the plug-in ignores it too";
    }
}

// A number too close to zero for a double is zero, as strtod reads it: zelpad takes it, and the
// plug-in gets what it reads for 0.
TEST (ParameterSettingTest, ANumberTooCloseToZeroForADoubleIsZero)
{
    struct Case
    {
        const char* id;
        const char* typed;
        const char* same;
    };
    // Each of these numbers underflows to exactly zero, so it must resolve to the same value as
    // the text for zero in the same unit.
    const Case cases[] {
        { "bright", "1e-400", "0" },
        { "bright", "-1e-400", "0" },
        { "bright", "1e-400 %", "0 %" },
        { "volume", "1E-999dB", "0 dB" },
    };
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + "=" + c.typed);
        auto* hosted = zel::host::findParameter (*instance, c.id);
        ASSERT_NE (hosted, nullptr);
        zel::host::ResolvedSetting resolved;
        const auto result = zel::host::resolveParameterSetting (*instance, { c.id, c.typed }, resolved);

        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (resolved.normalisedValue, hosted->getValueForText (c.same));
    }
}

class HostileValueTest : public ::testing::TestWithParam<zel::test::HostileValue>
{
};

// A VST3 host's value reaches the plug-in twice: at once through the controller (the host is on
// its message thread), and again in the next block as a process-time parameter change.
TEST_P (HostileValueTest, IsIgnoredOrLimitedOnBothPathsAndTheSoundStaysFinite)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    // Moves attack and volume away from their defaults, so the saved values in before differ from
    // a freshly loaded instance.
    zel::test::setParameter (*instance, "attack", "3");
    zel::test::setParameter (*instance, "volume", "-20");
    const auto before = zel::test::savedParameterValues (*instance);

    zel::test::setEveryParameter (*instance, GetParam().normalised);
    // Checked at once, while the values have only come through the controller.
    zel::test::expectWhereHostileValueLeavesThem (GetParam(), before, zel::test::savedParameterValues (*instance));

    const auto rendered = zel::test::renderNotes (*instance, zel::test::testChord(), 1.0);
    EXPECT_TRUE (zel::test::allFinite (rendered));
    // A positive peak shows the plug-in still produces sound.
    EXPECT_GT (rendered.getMagnitude (0, rendered.getNumSamples()), 0.0f);
    // Checked again after the render has carried the values into processing.
    zel::test::expectWhereHostileValueLeavesThem (GetParam(), before, zel::test::savedParameterValues (*instance));
}

// The wrapper's program parameter turns the value into a program index, which the plug-in checks.
TEST_P (HostileValueTest, AsAProgramChangeLeavesEveryParameterInRange)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    auto* program = findParameterByName (*instance, "Program");
    ASSERT_NE (program, nullptr);

    // The hostile value goes straight to the wrapper's Program parameter, and the render that
    // follows runs with whatever program it selected.
    program->setValue (GetParam().normalised);
    const auto rendered = zel::test::renderNotes (*instance, zel::test::testChord(), 0.5);
    EXPECT_TRUE (zel::test::allFinite (rendered));
    // Params::table supplies each parameter's range, and the saved value must lie inside it
    // inclusively.
    for (const auto& parameter : Params::table)
    {
        const auto value = zel::test::savedParameterValues (*instance).at (parameter.id);
        EXPECT_TRUE (value >= parameter.minimum && value <= parameter.maximum) << parameter.id << " = " << value;
    }
}

// Each case is named after the HostileValue's name field.
INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          HostileValueTest,
                          ::testing::ValuesIn (zel::test::hostileValues()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
