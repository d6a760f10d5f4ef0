/*
 * Checks that state files saved earlier still restore their parameter values through the built
 * VST3 bundle. Each parameterised run reads the bundle's factory for its first class id, reads the
 * named file from the ZELPAD_SAVED_STATES folder against that id, applies it to a freshly loaded
 * plug-in, and compares every saved parameter with the table below.
 */
#include "tests/host/BuiltArtefacts.h"
#include "tests/host/HostedPlugin.h"
#include "tools/host/RawFactory.h"
#include "tools/host/StateFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

// What version 0.1.0 saved, checked in: a change of the state format must still restore these.
namespace
{
const std::map<juce::String, double> savedValues {
    { "bright", 0.11 },
    { "motion", 0.22 },
    { "shimmer", 0.33 },
    { "odd", 0.44 },
    { "attack", 1.5 },
    { "release", 3.25 },
    { "space", 0.66 },
    { "drive", 0.77 },
    { "volume", -12.5 },
};

class SavedByTheFirstReleaseTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P (SavedByTheFirstReleaseTest, RestoresItsNineValuesThroughTheBuiltBundle)
{
    zel::host::FactoryInfo factory;
    ASSERT_TRUE (zel::host::readRawFactory (zel::test::builtBundle(), factory).wasOk());
    zel::host::StateFile state;
    const auto file = juce::File (ZELPAD_SAVED_STATES).getChildFile (GetParam());
    ASSERT_TRUE (zel::host::readStateFile (file, factory.classes.front().classId, state).wasOk()) << file.getFullPathName();

    const auto instance = zel::test::loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (zel::host::applyStateFile (*instance, state).wasOk());

    const auto restored = zel::test::savedParameterValues (*instance);
    // Equal sizes mean the restored set has no parameter the table lacks; `at` below would throw
    // on one missing.
    ASSERT_EQ (restored.size(), savedValues.size());
    // The tolerance grows with the value: 1e-6 for the small ones, but 1.25e-5 for volume at
    // -12.5.
    for (const auto& [id, value] : savedValues)
        EXPECT_NEAR (restored.at (id), value, 1e-6 * std::max (1.0, std::abs (value))) << id;
}

// Test names allow only letters, digits and underscores, so "nine-values.vstpreset" becomes
// "nine_values_vstpreset".
INSTANTIATE_TEST_SUITE_P (Files, SavedByTheFirstReleaseTest, ::testing::Values ("nine-values.vstpreset", "nine-values.state"),
                          [] (const auto& test) { return juce::File::createLegalFileName (test.param).replaceCharacter ('.', '_').replaceCharacter ('-', '_').toStdString(); });
} // namespace
