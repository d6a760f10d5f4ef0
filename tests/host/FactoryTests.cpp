/*
 * Checks the class factory of the built bundle in two ways. It reads the factory raw with
 * readRawFactory and checks every field of each of its three classes and the maker's details. It
 * also loads the bundle through the hosting layer, whose plug-in description must name the same
 * instrument, and it requires that a text file with the bundle's extension is refused.
 */
#include "tests/host/BuiltArtefacts.h"
#include "tests/host/HostedPlugin.h"
#include "tools/host/RawFactory.h"

#include <gtest/gtest.h>

namespace
{
using zel::host::FactoryClass;
using zel::host::FactoryInfo;

// Read once for the whole run and shared by every test here, so a failed read reports its error in
// whichever test calls first.
const FactoryInfo& builtFactory()
{
    static const FactoryInfo info = [] {
        FactoryInfo read;
        const auto result = zel::host::readRawFactory (zel::test::builtBundle(), read);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return read;
    }();
    return info;
}

// Turns hex digits into the bytes they spell and reads those bytes as text.
juce::String asciiOfHex (const juce::String& hex)
{
    juce::MemoryBlock bytes;
    bytes.loadFromHexString (hex);
    return bytes.toString();
}

// Holds only the fields that differ between the three classes; the fields they share are checked
// directly in the test body.
struct ExpectedClass
{
    const char* category;
    const char* firstEightBytes;
    const char* subCategories;
    juce::uint32 flags;
};

class FactoryClassTest : public ::testing::TestWithParam<std::pair<size_t, ExpectedClass>>
{
};

TEST_P (FactoryClassTest, ReportsEveryFieldOfTheClass)
{
    const auto& [index, expected] = GetParam();
    ASSERT_GT (builtFactory().classes.size(), index);
    const auto& actual = builtFactory().classes[index];

    EXPECT_EQ (actual.category, expected.category);
    EXPECT_EQ (actual.name, "ZEL PAD");
    EXPECT_EQ (actual.subCategories, expected.subCategories);
    EXPECT_EQ (actual.vendor, "ZEL Audio");
    EXPECT_EQ (actual.version, "0.1.0");
    EXPECT_EQ (actual.sdkVersion, "VST 3.7.12");
    EXPECT_EQ (actual.classId, juce::String (expected.firstEightBytes) + "566176615A706431");
    // substring (16) skips the first sixteen hex digits, leaving the last eight bytes of the ID,
    // which are the same for all three classes.
    EXPECT_EQ (asciiOfHex (actual.classId.substring (16)), "VavaZpd1");
    EXPECT_EQ (actual.flags, expected.flags);
    EXPECT_EQ (actual.cardinality, 0x7fffffff); // many instances
}

// Cases are named from their category with the spaces removed, e.g. "Audio Module Class" becomes
// "AudioModuleClass".
INSTANTIATE_TEST_SUITE_P (
    BuiltBundle,
    FactoryClassTest,
    ::testing::Values (std::pair { size_t { 0 }, ExpectedClass { "Audio Module Class", "ABCDEF019182FAEB", "Instrument|Synth", 2 } },
                       std::pair { size_t { 1 }, ExpectedClass { "Component Controller Class", "ABCDEF011234ABCD", "Instrument|Synth", 2 } },
                       std::pair { size_t { 2 }, ExpectedClass { "Plugin Compatibility Class", "ABCDEF01C0DEF00D", "", 0 } }),
    [] (const auto& testInfo) { return juce::String (testInfo.param.second.category).removeCharacters (" ").toStdString(); });

TEST (FactoryTest, HoldsExactlyTheThreeClassesAndTheMakersDetails)
{
    const auto& info = builtFactory();
    EXPECT_EQ (info.classes.size(), 3u);
    EXPECT_EQ (info.vendor, "ZEL Audio");
    EXPECT_EQ (info.url, "");
    EXPECT_EQ (info.email, "");
    EXPECT_EQ (info.flags, 0x10); // Unicode strings
}

TEST (FactoryTest, RefusesSomethingThatIsNotABundle)
{
    // The file has the bundle's extension but holds only text, so it must be refused for its
    // contents, not its name.
    const juce::TemporaryFile notABundle (".vst3");
    ASSERT_TRUE (notABundle.getFile().replaceWithText ("not a plug-in"));

    FactoryInfo info;
    EXPECT_TRUE (zel::host::readRawFactory (notABundle.getFile(), info).failed());
}

TEST (HostedIdentityTest, IsTheZelPadInstrument)
{
    const auto instance = zel::test::loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    const auto description = instance->getPluginDescription();
    EXPECT_EQ (instance->getName(), "ZEL PAD");
    EXPECT_EQ (description.manufacturerName, "ZEL Audio");
    EXPECT_EQ (description.version, "0.1.0");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
}
} // namespace
