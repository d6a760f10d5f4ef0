/*
 * Tests the plug-in's four factory programs and its saved component state. The expected values are
 * display texts read back through valueText; selecting a program must set exactly the parameters
 * that program lists and leave every other parameter as it was. State tests save from an instance
 * edited by loadEdited, restore into a fresh one and compare the normalised values of every
 * parameter in Params::table, or compare a sample-exact render. Empty, text and random state bytes
 * must leave an edited instance untouched.
 */
#include "plugin/ParameterTable.h"
#include "tests/host/HostedPlugin.h"
#include "tools/host/Programs.h"
#include "tools/host/StateFile.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using zel::test::loadBuiltPlugin;
using zel::test::normalisedValue;
using zel::test::valueText;

// All nine parameters, in the form the plug-in displays them.
const std::map<juce::String, juce::String> defaultTexts {
    { "bright", "50 %" },
    { "motion", "50 %" },
    { "shimmer", "40 %" },
    { "odd", "50 %" },
    { "attack", "1.00 s" },
    { "release", "2.50 s" },
    { "space", "35 %" },
    { "drive", "10 %" },
    { "volume", "-10.0 dB" },
};

// Keyed by id over Params::table, so comparing two of these maps covers every parameter the table
// lists.
std::map<juce::String, float> allValues (juce::AudioPluginInstance& instance)
{
    std::map<juce::String, float> values;
    for (const auto& known : Params::table)
        values[known.id] = normalisedValue (instance, known.id);
    return values;
}

TEST (ProgramsTest, AreTheFourFactoryPresetsInOrder)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (zel::host::getProgramNames (*instance), juce::StringArray ({ "Living Pad", "Dark Choir", "Bright Halo", "Slow Breath" }));
}

TEST (ProgramsTest, AFreshInstanceReportsProgramZeroWithDefaultParameters)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getCurrentProgram(), 0);
    for (const auto& [id, text] : defaultTexts)
        EXPECT_EQ (valueText (*instance, id), text) << id;
}

// What each factory program lists, as the plug-in shows the values.
const std::map<juce::String, juce::String> programTexts[] {
    { { "bright", "50 %" }, { "motion", "60 %" }, { "shimmer", "40 %" } },
    { { "bright", "25 %" }, { "motion", "40 %" }, { "shimmer", "60 %" }, { "odd", "70 %" }, { "attack", "2.00 s" }, { "release", "5.00 s" } },
    { { "bright", "85 %" }, { "motion", "70 %" }, { "shimmer", "30 %" }, { "odd", "30 %" } },
    { { "bright", "40 %" }, { "motion", "90 %" }, { "shimmer", "50 %" }, { "attack", "4.00 s" }, { "release", "8.00 s" } },
};

class ProgramSelectionTest : public ::testing::TestWithParam<int>
{
};

// expected starts from the defaults and takes on only the entries the selected program lists, so
// every unlisted parameter must still show its default text.
TEST_P (ProgramSelectionTest, SetsTheParametersItListsAndKeepsTheRest)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    const auto target = GetParam();
    auto expected = defaultTexts;
    // A lambda returning void, so ASSERT can be used inside it.
    const auto select = [&] (int program) {
        ASSERT_TRUE (zel::host::selectProgram (*instance, program).wasOk());
        for (const auto& [id, text] : programTexts[program])
            expected[id] = text;
    };

    // Program 0 too: a fresh instance reports it as current while it plays the defaults.
    select (target);

    EXPECT_EQ (instance->getCurrentProgram(), target);
    for (const auto& [id, text] : expected)
        EXPECT_EQ (valueText (*instance, id), text) << id;
}

INSTANTIATE_TEST_SUITE_P (BuiltBundle, ProgramSelectionTest, ::testing::Values (0, 1, 2, 3));

// Dark Choir sets odd, attack and release, and Living Pad lists none of them, so they keep Dark
// Choir's values; motion, which Living Pad does list, changes from 40 % to 60 %.
TEST (ProgramsTest, DarkChoirThenLivingPadKeepsWhatLivingPadDoesNotList)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    ASSERT_TRUE (zel::host::selectProgram (*instance, 1).wasOk());
    ASSERT_TRUE (zel::host::selectProgram (*instance, 0).wasOk());

    EXPECT_EQ (instance->getCurrentProgram(), 0);
    EXPECT_EQ (valueText (*instance, "odd"), "70 %");
    EXPECT_EQ (valueText (*instance, "attack"), "2.00 s");
    EXPECT_EQ (valueText (*instance, "release"), "5.00 s");
    EXPECT_EQ (valueText (*instance, "motion"), "60 %");
}

// Re-selecting program 1 must restore its listed motion of 40 % over the manual 0.95, even though
// program 1 is already current.
TEST (ProgramsTest, ChoosingTheCurrentProgramAgainSetsItsValuesAgain)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    ASSERT_TRUE (zel::host::selectProgram (*instance, 1).wasOk());
    zel::test::setParameter (*instance, "motion", "0.95");
    ASSERT_TRUE (zel::host::selectProgram (*instance, 1).wasOk());

    EXPECT_EQ (valueText (*instance, "motion"), "40 %");
}

// None of the four program lists include space, drive or volume, so the hand-set values must
// survive every selection.
TEST (ProgramsTest, NoProgramTouchesSpaceDriveOrVolume)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    zel::test::setParameter (*instance, "space", "0.8");
    zel::test::setParameter (*instance, "drive", "0.6");
    zel::test::setParameter (*instance, "volume", "-3");

    for (int program = 0; program < instance->getNumPrograms(); ++program)
    {
        ASSERT_TRUE (zel::host::selectProgram (*instance, program).wasOk());
        EXPECT_EQ (valueText (*instance, "space"), "80 %") << program;
        EXPECT_EQ (valueText (*instance, "drive"), "60 %") << program;
        EXPECT_EQ (valueText (*instance, "volume"), "-3.0 dB") << program;
    }
}

// With four programs, 4 is one past the end and -1 below it; both must fail and leave program 0
// current.
TEST (ProgramsTest, AnIndexThePluginDoesNotHaveIsRefused)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    EXPECT_TRUE (zel::host::selectProgram (*instance, 4).failed());
    EXPECT_TRUE (zel::host::selectProgram (*instance, -1).failed());
    EXPECT_EQ (instance->getCurrentProgram(), 0);
}

// An instance with program 2 selected and every parameter moved away from its default.
std::unique_ptr<juce::AudioPluginInstance> loadEdited()
{
    auto instance = loadBuiltPlugin();
    if (instance == nullptr)
        return nullptr;

    // EXPECT because this function returns a pointer; a failed selection is still reported.
    EXPECT_TRUE (zel::host::selectProgram (*instance, 2).wasOk());
    const std::pair<const char*, const char*> edits[] {
        { "bright", "0.3" },
        { "motion", "0.7" },
        { "shimmer", "0.2" },
        { "odd", "0.9" },
        { "attack", "0.2" },
        { "release", "3.25" },
        { "space", "0.6" },
        { "drive", "0.45" },
        { "volume", "-4.5" },
    };
    for (const auto& [id, value] : edits)
        zel::test::setParameter (*instance, id, value);
    return instance;
}

// Restoring must copy every value, must differ from a fresh instance (so a restore that did
// nothing cannot pass), and leaves the current program at 0 even though the original had program 2
// selected.
TEST (SavedStateTest, RestoringIntoAFreshInstanceGivesBackAllNineValues)
{
    const auto original = loadEdited();
    ASSERT_NE (original, nullptr);
    const auto state = zel::host::getComponentState (*original);
    ASSERT_GT (state.getSize(), 0u);

    const auto restored = loadBuiltPlugin();
    ASSERT_NE (restored, nullptr);
    zel::host::setComponentState (*restored, state);

    EXPECT_EQ (allValues (*restored), allValues (*original));
    EXPECT_NE (allValues (*restored), allValues (*loadBuiltPlugin()));
    EXPECT_EQ (restored->getCurrentProgram(), 0);
}

// The magnitude check rules out two silent renders matching trivially.
TEST (SavedStateTest, ARenderWithTheRestoredStateEqualsTheOriginalsSampleForSample)
{
    const auto original = loadEdited();
    ASSERT_NE (original, nullptr);
    const auto restored = loadBuiltPlugin();
    ASSERT_NE (restored, nullptr);
    zel::host::setComponentState (*restored, zel::host::getComponentState (*original));

    const auto expected = zel::test::renderNotes (*original, zel::test::testChord(), 2.5);
    const auto actual = zel::test::renderNotes (*restored, zel::test::testChord(), 2.5);

    EXPECT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f);
    EXPECT_TRUE (zel::test::identical (actual, expected));
}

// name becomes the test suffix; bytes are handed to setComponentState as they are.
struct IgnoredState
{
    const char* name;
    juce::MemoryBlock bytes;
};

class IgnoredStateTest : public ::testing::TestWithParam<IgnoredState>
{
};

// Starting from an edited instance means a restore that fell back to defaults would also be
// caught.
TEST_P (IgnoredStateTest, ChangesNothing)
{
    const auto instance = loadEdited();
    ASSERT_NE (instance, nullptr);
    const auto before = allValues (*instance);

    zel::host::setComponentState (*instance, GetParam().bytes);

    EXPECT_EQ (allValues (*instance), before);
}

// Fixed seed 1234, so the RandomBytes case feeds the same 1024 bytes on every run.
juce::MemoryBlock randomBytes()
{
    juce::Random random (1234);
    juce::MemoryBlock bytes (1024);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    return bytes;
}

// 17 is the length of the text without its terminating zero.
INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          IgnoredStateTest,
                          ::testing::Values (IgnoredState { "Empty", {} },
                                             IgnoredState { "Text", { "not a saved state", 17 } },
                                             IgnoredState { "RandomBytes", randomBytes() }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
