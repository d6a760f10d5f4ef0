/*
 * Drives the zelpad tool as a separate process and checks what its preset and state files restore,
 * against an instance set up directly through the hosting helpers. One test reads a preset the
 * tool wrote through JUCE's own .vstpreset reader and compares all parameter values. Two tests
 * render the same notes twice, once with settings and once from a state file written by the tool
 * or in the older raw form, and require bit-identical audio.
 */
#include "tests/host/BuiltArtefacts.h"
#include "tests/host/HostedPlugin.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"
#include "tools/host/Programs.h"
#include "tools/host/StateFile.h"

#include <gtest/gtest.h>

namespace
{
using zel::test::runZelpad;
using zel::test::ScratchFolder;

// An instance set up as the preset below asks, the way a host's user would.
std::map<juce::String, double> valuesSetByHand()
{
    // On a failed load the map comes back empty, so the caller's size check fails instead of
    // dereferencing null.
    const auto instance = zel::test::loadBuiltPlugin();
    if (instance == nullptr)
        return {};
    // EXPECT rather than ASSERT because googletest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE (zel::host::selectProgram (*instance, 1).wasOk());
    zel::test::setParameter (*instance, "space", "0.7");
    zel::test::setParameter (*instance, "volume", "-6");
    return zel::test::savedParameterValues (*instance);
}

TEST (PresetTest, APresetZelpadWroteLoadsThroughJucesOwnVstpresetReadingWithTheSameNineValues)
{
    const ScratchFolder scratch;
    const auto preset = scratch.file ("Choir.vstpreset");

    // Same settings as valuesSetByHand, but volume is given as the text "-6 dB", so the comparison
    // also covers the tool's parsing of a unit.
    const auto result = runZelpad ({ "preset", "--plugin", zel::test::builtBundle().getFullPathName(), "--out", preset.getFullPathName(),
                                     "--program", "1", "--param", "space=0.7", "--param", "volume=-6 dB" });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (preset.loadFileAsData (bytes));
    const auto instance = zel::test::loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    // The reader is marked deprecated; the macros silence only that warning around the call.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    ASSERT_TRUE (juce::VST3PluginFormat::setStateFromVSTPresetFile (instance.get(), bytes));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    const auto expected = valuesSetByHand();
    // Nine values, one per parameter; an empty map from a failed load in valuesSetByHand stops the
    // test here.
    ASSERT_EQ (expected.size(), 9u);
    EXPECT_EQ (zel::test::savedParameterValues (*instance), expected);
}

// The first run writes its state after rendering with program 1 and space 0.7; the second run gets
// only that file, so matching audio means every setting that shapes the sound travelled through
// it.
TEST (PresetTest, AStateOutOfARenderIsAPresetThatReproducesTheRender)
{
    const ScratchFolder scratch;
    const auto preset = scratch.file ("pad.vstpreset");
    const juce::StringArray notes { "--note", "50:110:0:48000", "--note", "62:70:4000:48000", "--seconds", "1" };

    auto withSettings = zel::test::renderArguments (scratch.file ("original.wav"));
    withSettings.addArray (notes);
    withSettings.addArray ({ "--program", "1", "--param", "space=0.7", "--state-out", preset.getFullPathName() });
    ASSERT_EQ (runZelpad (withSettings).exitCode, 0);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (preset.loadFileAsData (bytes));
    // A .vstpreset begins with the ASCII chunk ID "VST3", so this shows --state-out writes a
    // preset file and not bare state bytes.
    EXPECT_EQ (juce::String (static_cast<const char*> (bytes.getData()), 4), "VST3");

    auto withPreset = zel::test::renderArguments (scratch.file ("restored.wav"));
    withPreset.addArray (notes);
    withPreset.addArray ({ "--state-in", preset.getFullPathName() });
    ASSERT_EQ (runZelpad (withPreset).exitCode, 0);

    EXPECT_TRUE (zel::test::identical (zel::test::readWav (scratch.file ("restored.wav")), zel::test::readWav (scratch.file ("original.wav"))));
}

// Raw component state from program 3, with no preset header, must still be accepted by --state-in
// and sound exactly like --program 3.
TEST (PresetTest, AStateFileAnEarlierZelpadWroteStillLoads)
{
    const ScratchFolder scratch;
    const auto instance = zel::test::loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (zel::host::selectProgram (*instance, 3).wasOk());
    // Earlier versions saved the component state's bytes as they were.
    const auto state = zel::host::getComponentState (*instance);
    ASSERT_TRUE (scratch.file ("old.state").replaceWithData (state.getData(), state.getSize()));
    const juce::StringArray notes { "--note", "55:100:0:24000", "--seconds", "0.5" };

    auto withOldState = zel::test::renderArguments (scratch.file ("old.wav"));
    withOldState.addArray (notes);
    withOldState.addArray ({ "--state-in", scratch.file ("old.state").getFullPathName() });
    auto withProgram = zel::test::renderArguments (scratch.file ("program.wav"));
    withProgram.addArray (notes);
    withProgram.addArray ({ "--program", "3" });

    // Its standard error is printed on failure because this run is the path under test.
    const auto old = runZelpad (withOldState);
    ASSERT_EQ (old.exitCode, 0) << old.standardError;
    ASSERT_EQ (runZelpad (withProgram).exitCode, 0);
    EXPECT_TRUE (zel::test::identical (zel::test::readWav (scratch.file ("old.wav")), zel::test::readWav (scratch.file ("program.wav"))));
}
} // namespace
