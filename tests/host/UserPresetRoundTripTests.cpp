#include "plugin/PluginProcessor.h"
#include "plugin/UserPresets.h"
#include "tests/host/BuiltArtefacts.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"

#include <gtest/gtest.h>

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
    ASSERT_TRUE (UserPresets::save ("Glass Organ", stateWithNineValues()).wasOk());

    const zel::test::ScratchFolder scratch;
    const auto byName = render (scratch.file ("by-name.wav"), { "--state-in", "Glass Organ" });
    juce::StringArray parameters;
    for (const auto& [id, text] : nineValues)
        parameters.addArray ({ "--param", juce::String (id) + "=" + text });
    const auto byValues = render (scratch.file ("by-values.wav"), parameters);
    ASSERT_EQ (byName.getNumSamples(), byValues.getNumSamples());
    ASSERT_GT (byName.getNumSamples(), 0);
    for (int channel = 0; channel < byName.getNumChannels(); ++channel)
        for (int i = 0; i < byName.getNumSamples(); ++i)
            ASSERT_EQ (byName.getSample (channel, i), byValues.getSample (channel, i)) << "channel " << channel << ", sample " << i;

    auto presetArguments = juce::StringArray { "preset", "--plugin", zel::test::builtBundle().getFullPathName(), "--name", "From zelpad" };
    presetArguments.addArray (parameters);
    const auto written = zel::test::runZelpad (presetArguments);
    ASSERT_EQ (written.exitCode, 0) << written.standardError;
    juce::MemoryBlock zelpadFile;
    ASSERT_TRUE (UserPresets::fileFor ("From zelpad").loadFileAsData (zelpadFile));
    EXPECT_EQ (zelpadFile, UserPresets::toPresetFile (stateWithNineValues()));

    const auto info = zel::test::runZelpad ({ "info", "--plugin", zel::test::builtBundle().getFullPathName() });
    EXPECT_TRUE (info.standardOutput.fromFirstOccurrenceOf ("Your presets", false, false).contains ("From zelpad\n  Glass Organ")) << info.standardOutput;
}
