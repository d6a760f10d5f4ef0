/*
 * Checks that user presets made by the plug-in's own preset code and by the zelpad tool agree:
 * rendering by a preset's name gives the same samples as passing its values, zelpad's saved file
 * matches the editor's byte for byte, and zelpad's listing names the same presets and problems as
 * UserPresets::list. stateWithNineValues builds the reference state and render runs zelpad with
 * fixed notes. The tests save into UserPresets::folder() and pass only if zelpad finds presets
 * there by name.
 */
#include "plugin/PluginProcessor.h"
#include "plugin/UserPresets.h"
#include "plugin/VstPresetFormat.h"
#include "tests/host/BuiltArtefacts.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"
#include "tests/support/BufferChecks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
// Somewhere of their own for all nine parameters, as texts both the plug-in and zelpad read.
const std::pair<const char*, const char*> nineValues[] {
    { "bright", "0.71" },
    { "motion", "0.23" },
    { "shimmer", "0.9" },
    { "odd", "0.12" },
    { "attack", "0.2" },
    { "release", "1.5" },
    { "space", "0.66" },
    { "drive", "0.4" },
    { "volume", "-7.5" },
};

// Starts from a freshly built processor, so the saved state differs from the default only in the
// nine values; each text goes through the parameter's own getValueForText, e.g. "-7.5" for volume
// becomes whatever normalised value that parameter maps it to.
juce::MemoryBlock stateWithNineValues()
{
    PadProcessor processor;
    for (const auto& [id, text] : nineValues)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Every call uses the same length and the same two notes, so two renders differ only by what
// `extra` adds; a failed run is recorded with its standard error but the WAV is still read, so it
// also shows up in later comparisons.
juce::AudioBuffer<float> render (const juce::File& output, const juce::StringArray& extra)
{
    auto arguments = zel::test::renderArguments (output);
    arguments.addArray ({ "--seconds", "1.5", "--note", "48:100:0:48000", "--note", "64:90:1200:60000" });
    arguments.addArray (extra);
    const auto result = zel::test::runZelpad (arguments);
    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    return zel::test::readWav (output);
}
} // namespace

// A preset saved by the editor is one zelpad renders by its name, to the same samples as the
// nine values given on zelpad's command line; and one zelpad keeps by its name is the editor's
// file, byte for byte.
TEST (UserPresetRoundTrip, TheEditorsFileAndZelpadsAreOneAndTheSame)
{
    // The preset goes into the user's preset folder under a bare name, which the first render
    // below finds with --state-in.
    ASSERT_TRUE (UserPresets::save ("Glass Organ", stateWithNineValues()).wasOk());

    const zel::test::ScratchFolder scratch;
    const auto byName = render (scratch.file ("by-name.wav"), { "--state-in", "Glass Organ" });
    juce::StringArray parameters;
    // One pair per parameter, e.g. "--param" then "volume=-7.5", from the same texts
    // stateWithNineValues uses.
    for (const auto& [id, text] : nineValues)
        parameters.addArray ({ "--param", juce::String (id) + "=" + text });
    const auto byValues = render (scratch.file ("by-values.wav"), parameters);
    // Samples must match exactly, not within a tolerance; the first difference stops the test and
    // reports its channel and index.
    ASSERT_EQ (byName.getNumSamples(), byValues.getNumSamples());
    ASSERT_GT (byName.getNumSamples(), 0);
    for (int channel = 0; channel < byName.getNumChannels(); ++channel)
        for (int i = 0; i < byName.getNumSamples(); ++i)
            ASSERT_EQ (byName.getSample (channel, i), byValues.getSample (channel, i)) << "channel " << channel << ", sample " << i;

    // zelpad's preset command writes "From zelpad" into the same folder, which
    // UserPresets::fileFor then reads back.
    auto presetArguments = juce::StringArray { "preset", "--plugin", zel::test::builtBundle().getFullPathName(), "--name", "From zelpad" };
    presetArguments.addArray (parameters);
    const auto written = zel::test::runZelpad (presetArguments);
    ASSERT_EQ (written.exitCode, 0) << written.standardError;
    juce::MemoryBlock zelpadFile;
    ASSERT_TRUE (UserPresets::fileFor ("From zelpad").loadFileAsData (zelpadFile));
    EXPECT_EQ (zelpadFile, UserPresets::toPresetFile (stateWithNineValues()));

    const auto info = zel::test::runZelpad ({ "info", "--plugin", zel::test::builtBundle().getFullPathName() });
    // The two names must sit on consecutive lines in this order, each indented by two spaces,
    // somewhere after the "Your presets" heading.
    EXPECT_TRUE (info.standardOutput.fromFirstOccurrenceOf ("Your presets", false, false).contains ("From zelpad\n  Glass Organ")) << info.standardOutput;
}

// zelpad lists the presets the editor's box cannot load as the box does: marked, with the
// box's own reason, in its text and in its JSON.
TEST (UserPresetRoundTrip, ZelpadInfoMarksEachPresetTheEditorCannotLoadWithTheEditorsReason)
{
    ASSERT_TRUE (UserPresets::save ("Glass Organ", stateWithNineValues()).wasOk());
    const auto folder = UserPresets::folder();
    // Fixed seed: the 300 bytes of damaged state are the same on every run.
    std::string randomState (300, '\0');
    juce::Random random (7);
    for (auto& byte : randomState)
        byte = static_cast<char> (random.nextInt (256));
    const auto damaged = VstPresetFormat::write (UserPresets::classId().toStdString(), randomState);
    const auto goodFile = UserPresets::toPresetFile (stateWithNineValues());
    // Another class id in front of the first 100 bytes that follow the header of a good preset
    // file.
    const auto foreign = VstPresetFormat::write ("0123456789ABCDEF0123456789ABCDEF", { static_cast<const char*> (goodFile.getData()) + VstPresetFormat::headerSize, 100 });
    // Together with Glass Organ this makes six entries: an empty file, a damaged state, a foreign
    // class id, a link whose target does not exist, and a file whose name is not valid UTF-8.
    ASSERT_TRUE (UserPresets::fileFor ("Empty").create().wasOk());
    ASSERT_TRUE (UserPresets::fileFor ("Damaged").replaceWithData (damaged.data(), damaged.size()));
    ASSERT_TRUE (UserPresets::fileFor ("Foreign").replaceWithData (foreign.data(), foreign.size()));
    ASSERT_TRUE (folder.getChildFile ("gone.vstpreset").createSymbolicLink (UserPresets::fileFor ("Dangling"), false));
    std::ofstream (folder.getFullPathName().toStdString() + "/bad\xff\xfeutf8.vstpreset", std::ios::binary) << "VST3";

    const auto inEditor = UserPresets::list();
    ASSERT_EQ (inEditor.size(), 6u);
    const auto text = zel::test::runZelpad ({ "info", "--plugin", zel::test::builtBundle().getFullPathName() });
    const auto json = zel::test::runZelpad ({ "info", "--json", "--plugin", zel::test::builtBundle().getFullPathName() });
    ASSERT_EQ (text.exitCode, 0) << text.standardError;
    ASSERT_EQ (json.exitCode, 0) << json.standardError;

    // Everything after the heading's line must equal the expected text exactly, so the entries
    // must come in list's order and nothing may follow them.
    const auto listed = text.standardOutput.fromFirstOccurrenceOf ("Your presets", false, false).fromFirstOccurrenceOf ("\n", false, false);
    juce::String expected;
    // An entry with an empty problem is loadable and is printed by name alone; any other gets its
    // reason in parentheses.
    for (const auto& entry : inEditor)
        expected << "  " << entry.name << (entry.problem.isEmpty() ? juce::String() : " (cannot be loaded: " + entry.problem + ")") << "\n";
    EXPECT_EQ (listed, expected);

    juce::var info;
    ASSERT_TRUE (juce::JSON::parse (json.standardOutput, info).wasOk()) << json.standardOutput;
    // The JSON array must hold the same entries in the same order, with usable true exactly where
    // the editor's problem is empty.
    const auto* presets = info["userPresets"].getArray();
    ASSERT_NE (presets, nullptr);
    ASSERT_EQ (presets->size(), static_cast<int> (inEditor.size()));
    for (size_t i = 0; i < inEditor.size(); ++i)
    {
        const auto& preset = (*presets)[static_cast<int> (i)];
        EXPECT_EQ (preset["name"].toString(), inEditor[i].name);
        EXPECT_EQ (static_cast<bool> (preset["usable"]), inEditor[i].problem.isEmpty()) << inEditor[i].name;
        EXPECT_EQ (preset["problem"].toString(), inEditor[i].problem) << inEditor[i].name;
    }
}

// A bare name given to --state-in that is both a file in the working folder and one of the user's
// presets takes the file, as a path is taken everywhere else, and says so.
TEST (UserPresetRoundTrip, AStateNameThatIsBothAFileHereAndAPresetTakesTheFileAndSaysSo)
{
    ASSERT_TRUE (UserPresets::save ("Pad", stateWithNineValues()).wasOk());
    const zel::test::ScratchFolder scratch;
    PadProcessor defaults;
    juce::MemoryBlock defaultState;
    defaults.getStateInformation (defaultState);
    // The file in the working folder holds the default state, while the preset holds the nine
    // values, so the two sources render differently.
    const auto file = UserPresets::toPresetFile (defaultState);
    ASSERT_TRUE (scratch.file ("Pad").replaceWithData (file.getData(), file.getSize()));

    const auto renderWith = [&] (const juce::String& state, const juce::String& output) {
        auto arguments = zel::test::renderArguments (scratch.file (output));
        arguments.addArray ({ "--seconds", "0.5", "--note", "48:100:0:12000", "--state-in", state });
        // Runs zelpad inside the scratch folder, so the bare name "Pad" also names a file there.
        return zel::test::runZelpad (arguments, zel::test::Display::inherited, {}, scratch.file ({}));
    };
    const auto byName = renderWith ("Pad", "by-name.wav");
    ASSERT_EQ (byName.exitCode, 0) << byName.standardError;
    // The whole of standard error must be this one line, naming both paths.
    EXPECT_EQ (byName.standardError, "zelpad: --state-in \"Pad\" names both the file " + scratch.file ("Pad").getFullPathName() + " and your preset " + UserPresets::fileFor ("Pad").getFullPathName() + "; using the file (give the preset's path to use it)\n");

    ASSERT_EQ (renderWith (scratch.file ("Pad").getFullPathName(), "by-path.wav").exitCode, 0);
    const auto byPath = zel::test::readWav (scratch.file ("by-path.wav"));
    ASSERT_GT (byPath.getNumSamples(), 0);
    // Rendering by the file's full path gives the same samples as the bare name, which shows the
    // name took the file and not the preset.
    EXPECT_TRUE (zel::test::identical (zel::test::readWav (scratch.file ("by-name.wav")), byPath));
}
