#include "plugin/ParameterTable.h"
#include "tests/host/BuiltArtefacts.h"
#include "tests/host/HostedPlugin.h"
#include "tests/host/PluginState.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"
#include "tools/host/HostedParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The LV2 bundle as LV2 hosts meet it: lilv's command-line tools, and JUCE's LV2 hosting (lilv
// inside) loading it, restoring states and reporting parameters.
namespace
{
constexpr auto pluginUri = "urn:zelaudio:zelpad";

// Runs one of lilv's tools with LV2_PATH set to the build's LV2 folder only.
juce::String runLilvTool (const juce::StringArray& arguments)
{
    juce::StringArray command { "env", "LV2_PATH=" + zel::test::builtLv2Bundle().getParentDirectory().getFullPathName() };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return "(could not run " + arguments[0] + ")";

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return process.getExitCode() == 0 ? output : "(" + arguments[0] + " failed)\n" + output;
}

TEST (LilvToolsTest, Lv2lsFindsExactlyZelPadInTheBuildsLv2Folder)
{
    EXPECT_EQ (runLilvTool ({ "lv2ls" }).trim(), pluginUri);
}

// lv2info's description of one port: the classes under "Type:" and the designation.
struct Lv2infoPort
{
    juce::StringArray types;
    juce::String designation;

    bool is (const char* kind, const char* direction) const
    {
        return types.contains (juce::String ("http://lv2plug.in/ns/") + kind) && types.contains (juce::String ("http://lv2plug.in/ns/lv2core#") + direction);
    }
};

struct Lv2info
{
    std::vector<Lv2infoPort> ports;
    juce::StringArray presets;
    juce::StringArray extensionData;
};

// lv2info prints "Key: value" lines, a key's further values on the lines below it, indented.
Lv2info parseLv2info (const juce::String& text)
{
    Lv2info info;
    juce::String key;
    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.trim();
        if (line.isEmpty())
            continue;

        auto value = line;
        if (line.containsChar (':') && ! line.startsWith ("http") && ! line.startsWith ("file") && ! line.startsWith ("urn"))
        {
            key = line.upToFirstOccurrenceOf (":", false, false);
            value = line.fromFirstOccurrenceOf (":", false, false).trim();
            if (key.startsWith ("Port "))
                info.ports.emplace_back();
        }

        if (value.isEmpty())
            continue;
        if (key == "Presets")
            info.presets.add (value);
        else if (key == "Extension Data")
            info.extensionData.add (value);
        else if (key == "Type" && ! info.ports.empty())
            info.ports.back().types.add (value);
        else if (key == "Designation" && ! info.ports.empty())
            info.ports.back().designation = value;
    }
    return info;
}

class Lv2infoTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { info = parseLv2info (runLilvTool ({ "lv2info", pluginUri })); }

    static inline Lv2info info;
};

TEST_F (Lv2infoTest, ShowsAStereoOutputAndNoAudioInput)
{
    std::vector<juce::String> outputDesignations;
    for (const auto& port : info.ports)
    {
        EXPECT_FALSE (port.is ("lv2core#AudioPort", "InputPort"));
        if (port.is ("lv2core#AudioPort", "OutputPort"))
            outputDesignations.push_back (port.designation);
    }

    EXPECT_EQ (outputDesignations,
               (std::vector<juce::String> { "http://lv2plug.in/ns/ext/port-groups#left", "http://lv2plug.in/ns/ext/port-groups#right" }));
}

TEST_F (Lv2infoTest, ShowsAnAtomInputForMidiAndTheStateInterface)
{
    const auto atomInputs = std::count_if (info.ports.begin(), info.ports.end(), [] (const auto& port) { return port.is ("ext/atom#AtomPort", "InputPort"); });

    EXPECT_EQ (atomInputs, 1);
    EXPECT_TRUE (info.extensionData.contains ("http://lv2plug.in/ns/ext/state#interface")) << info.extensionData.joinIntoString (", ");
}

TEST_F (Lv2infoTest, ShowsTheFourFactoryPresets)
{
    auto presets = info.presets;
    presets.sort (false);

    EXPECT_EQ (presets, juce::StringArray ({ "Bright Halo", "Dark Choir", "Living Pad", "Slow Breath" }));
}

// The nine parameters in the plug-in's own units, as its LV2 description declares them.
struct DeclaredParameter
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
};

const DeclaredParameter declaredParameters[] {
    { "bright", "Brightness", 0.0f, 1.0f, 0.5f },
    { "motion", "Motion", 0.0f, 1.0f, 0.5f },
    { "shimmer", "Shimmer", 0.0f, 1.0f, 0.4f },
    { "odd", "Odd/Even", 0.0f, 1.0f, 0.5f },
    { "attack", "Attack", 0.05f, 8.0f, 1.0f },
    { "release", "Release", 0.05f, 12.0f, 2.5f },
    { "space", "Space", 0.0f, 1.0f, 0.35f },
    { "drive", "Drive", 0.0f, 1.0f, 0.1f },
    { "volume", "Volume", -60.0f, 6.0f, -10.0f },
};

TEST (Lv2HostingTest, SeesMidiInAStereoOutputAndTheFourPresets)
{
    const auto instance = zel::test::loadBuiltLv2Plugin();
    ASSERT_NE (instance, nullptr);

    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);

    auto programs = juce::StringArray();
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        programs.add (instance->getProgramName (i));
    programs.sort (false);
    EXPECT_EQ (programs, juce::StringArray ({ "Bright Halo", "Dark Choir", "Living Pad", "Slow Breath" }));
}

TEST (Lv2HostingTest, SeesTheNineParametersWithTheirNamesRangesAndDefaults)
{
    const auto instance = zel::test::loadBuiltLv2Plugin();
    ASSERT_NE (instance, nullptr);

    std::map<juce::String, zel::host::HostedParameter> listed;
    juce::StringArray others;
    for (const auto& parameter : zel::host::listAutomatableParameters (*instance))
        if (parameter.id.isNotEmpty())
            listed[parameter.id] = parameter;
        else
            others.add (parameter.name);

    // JUCE's hosting makes the lv2:enabled port, the host's own bypass switch, a parameter: not one of the plug-in's.
    ASSERT_NE (instance->getBypassParameter(), nullptr);
    EXPECT_EQ (others, juce::StringArray());
    ASSERT_EQ (listed.size(), std::size (declaredParameters));

    for (const auto& declared : declaredParameters)
    {
        SCOPED_TRACE (declared.id);
        const auto& parameter = listed[declared.id];
        EXPECT_EQ (parameter.name, declared.name);
        // JUCE's LV2 hosting shows values as plain numbers in the plug-in's units.
        EXPECT_FLOAT_EQ (parameter.minimumText.getFloatValue(), declared.minimum);
        EXPECT_FLOAT_EQ (parameter.maximumText.getFloatValue(), declared.maximum);
        EXPECT_FLOAT_EQ (parameter.defaultText.getFloatValue(), declared.defaultValue);
    }
}

TEST (Lv2InfoCommandTest, DescribesTheLv2BundleAsAnLv2HostSeesIt)
{
    const auto result = zel::test::runZelpad ({ "info", "--json", "--plugin", zel::test::builtLv2Bundle().getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    juce::var info;
    ASSERT_TRUE (juce::JSON::parse (result.standardOutput, info).wasOk()) << result.standardOutput;

    EXPECT_EQ (info["name"].toString(), "ZEL PAD");
    EXPECT_EQ (info["vendor"].toString(), "ZEL Audio");
    EXPECT_FALSE (info.hasProperty ("factory"));
    EXPECT_TRUE (static_cast<bool> (info["buses"]["midiInput"]));
    EXPECT_EQ (static_cast<int> (info["buses"]["outputs"][0]["channels"]), 2);
    EXPECT_EQ (info["buses"]["inputs"].size(), 0);
    EXPECT_EQ (info["programs"].size(), 4);

    // The nine in the plug-in's order, as the VST3 lists them, and nothing of the host's own.
    juce::StringArray ids;
    for (const auto& parameter : *info["parameters"].getArray())
        ids.add (parameter["id"].toString());
    EXPECT_EQ (ids, juce::StringArray ({ "bright", "motion", "shimmer", "odd", "attack", "release", "space", "drive", "volume" }));

    const auto text = zel::test::runZelpad ({ "info", "--plugin", zel::test::builtLv2Bundle().getFullPathName() });
    ASSERT_EQ (text.exitCode, 0) << text.standardError;
    EXPECT_FALSE (text.standardOutput.contains ("Bypass")) << text.standardOutput;
    EXPECT_LT (text.standardOutput.indexOf ("Brightness"), text.standardOutput.indexOf ("Attack"));
    EXPECT_LT (text.standardOutput.indexOf ("Release"), text.standardOutput.indexOf ("Drive"));
}

juce::StringArray lv2Render (const juce::File& output, const juce::StringArray& extra)
{
    juce::StringArray arguments { "render", "--quiet", "--plugin", zel::test::builtLv2Bundle().getFullPathName(), "--out", output.getFullPathName(),
                                  "--note", "60:100:0:24000", "--seconds", "1" };
    arguments.addArray (extra);
    return arguments;
}

// The same loader takes either bundle; the LV2's parameters show plain numbers, and zelpad
// reads --param as they show.
TEST (Lv2RenderCommandTest, RendersThroughTheLv2BundleWithParametersInPlainNumbers)
{
    const zel::test::ScratchFolder scratch;
    const auto loud = zel::test::runZelpad (lv2Render (scratch.file ("loud.wav"), { "--param", "volume=0" }));
    const auto quiet = zel::test::runZelpad (lv2Render (scratch.file ("quiet.wav"), { "--param", "volume=-40" }));
    ASSERT_EQ (loud.exitCode, 0) << loud.standardError;
    ASSERT_EQ (quiet.exitCode, 0) << quiet.standardError;

    const auto loudAudio = zel::test::readWav (scratch.file ("loud.wav"));
    const auto quietAudio = zel::test::readWav (scratch.file ("quiet.wav"));
    ASSERT_EQ (loudAudio.getNumSamples(), 48000);
    EXPECT_TRUE (zel::test::allFinite (loudAudio));
    const auto loudPeak = loudAudio.getMagnitude (0, loudAudio.getNumSamples());
    const auto quietPeak = quietAudio.getMagnitude (0, quietAudio.getNumSamples());
    ASSERT_GT (quietPeak, 0.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (loudPeak / quietPeak), 40.0f, 0.1f);
}

TEST (Lv2RenderCommandTest, RefusesAValueTextTheLv2ParameterDoesNotShow)
{
    const zel::test::ScratchFolder scratch;
    const auto result = zel::test::runZelpad (lv2Render (scratch.file ("out.wav"), { "--param", "attack=300 ms" }));

    EXPECT_EQ (result.exitCode, 2);
    EXPECT_TRUE (result.standardError.contains ("'attack' is not a number")) << result.standardError;
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}

// An LV2 host sets the values only as it runs the first block, after the plug-in was prepared;
// they stand from the first sample all the same, as through the VST3: no glide from the defaults.
TEST (Lv2RenderCommandTest, ValuesSetBeforePlayingSoundAsThroughTheVst3FromTheFirstSample)
{
    const zel::test::ScratchFolder scratch;
    const auto render = [&] (const juce::File& bundle, const juce::String& name) {
        juce::StringArray arguments { "render", "--quiet", "--plugin", bundle.getFullPathName(), "--out", scratch.file (name).getFullPathName(),
                                      "--note", "60:127:0:-1", "--seconds", "0.5" };
        for (const auto* setting : { "volume=-60", "attack=0.05", "drive=0.8", "space=0.9", "bright=0.2", "motion=0.3", "shimmer=0.6", "odd=0.7" })
            arguments.addArray ({ "--param", setting });
        const auto result = zel::test::runZelpad (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.standardError;
        return zel::test::readWav (scratch.file (name));
    };
    const auto vst3 = render (zel::test::builtBundle(), "vst3.wav");
    const auto lv2 = render (zel::test::builtLv2Bundle(), "lv2.wav");

    ASSERT_EQ (lv2.getNumSamples(), 24000);
    ASSERT_EQ (vst3.getNumSamples(), lv2.getNumSamples());
    EXPECT_GT (vst3.getMagnitude (0, 960), 0.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < lv2.getNumSamples(); ++i)
            ASSERT_EQ (lv2.getSample (channel, i), vst3.getSample (channel, i)) << "channel " << channel << " sample " << i;
}

// Every parameter away from its default, on the plug-in's 0.0001 grid; the texts are the VST3's.
struct Edit
{
    const char* id;
    const char* value;
    const char* vst3Text;
};

const Edit edits[] {
    { "bright", "0.3", "30 %" },
    { "motion", "0.7", "70 %" },
    { "shimmer", "0.2", "20 %" },
    { "odd", "0.9", "90 %" },
    { "attack", "0.2", "200 ms" },
    { "release", "3.25", "3.25 s" },
    { "space", "0.6", "60 %" },
    { "drive", "0.45", "45 %" },
    { "volume", "-4.5", "-4.5 dB" },
};

// A value read through the LV2 instance, in the plug-in's units: JUCE's LV2 hosting normalises
// linearly over the range the plug-in declares.
float plainValue (juce::AudioPluginInstance& lv2, const juce::String& id)
{
    const auto* known = Params::find (id.toStdString());
    const auto normalised = static_cast<double> (zel::test::normalisedValue (lv2, id));
    const auto minimum = static_cast<double> (known->minimum);
    return static_cast<float> (minimum + normalised * (static_cast<double> (known->maximum) - minimum));
}

// Far below the grid step, far above float rounding over the widest range.
constexpr float sameValueTolerance = 0.00002f;

// The hosted LV2 learns the plug-in's parameter values from the patch:Set messages the plug-in
// sends when it runs, as any LV2 host does; and host-side changes reach the plug-in that way too.
void runOneBlock (juce::AudioPluginInstance& instance)
{
    zel::test::renderNotes (instance, {}, zel::test::testBlockSize / zel::test::testSampleRate);
}

TEST (CrossFormatStateTest, AStateSavedByTheVst3RestoresInTheLv2WithTheSameNineValues)
{
    const auto vst3 = zel::test::loadBuiltPlugin();
    ASSERT_NE (vst3, nullptr);
    for (const auto& edit : edits)
        zel::test::setParameter (*vst3, edit.id, edit.value);
    for (const auto& edit : edits)
        ASSERT_EQ (zel::test::valueText (*vst3, edit.id), juce::String (edit.vst3Text));

    const auto lv2 = zel::test::loadBuiltLv2Plugin();
    ASSERT_NE (lv2, nullptr);
    zel::test::setPluginStateBytes (*lv2, zel::test::getPluginStateBytes (*vst3));
    runOneBlock (*lv2);

    for (const auto& edit : edits)
        EXPECT_NEAR (plainValue (*lv2, edit.id), juce::String (edit.value).getFloatValue(), sameValueTolerance) << edit.id;
}

TEST (CrossFormatStateTest, AStateSavedByTheLv2RestoresInTheVst3WithTheSameNineValues)
{
    const auto lv2 = zel::test::loadBuiltLv2Plugin();
    ASSERT_NE (lv2, nullptr);
    for (const auto& edit : edits)
        zel::test::setParameter (*lv2, edit.id, edit.value);
    runOneBlock (*lv2);

    const auto vst3 = zel::test::loadBuiltPlugin();
    ASSERT_NE (vst3, nullptr);
    zel::test::setPluginStateBytes (*vst3, zel::test::getPluginStateBytes (*lv2));

    for (const auto& edit : edits)
        EXPECT_EQ (zel::test::valueText (*vst3, edit.id), juce::String (edit.vst3Text)) << edit.id;
}

TEST (CrossFormatStateTest, TheLv2SavesTheVst3sStateBackByteForByte)
{
    const auto vst3 = zel::test::loadBuiltPlugin();
    ASSERT_NE (vst3, nullptr);
    for (const auto& edit : edits)
        zel::test::setParameter (*vst3, edit.id, edit.value);
    const auto saved = zel::test::getPluginStateBytes (*vst3);

    const auto lv2 = zel::test::loadBuiltLv2Plugin();
    ASSERT_NE (lv2, nullptr);
    zel::test::setPluginStateBytes (*lv2, saved);

    EXPECT_GT (saved.getSize(), 0u);
    EXPECT_EQ (zel::test::getPluginStateBytes (*lv2), saved);
}
class Lv2HostileValueTest : public ::testing::TestWithParam<zel::test::HostileValue>
{
};

// An LV2 host sends parameter values in their own units with the next run; JUCE's hosting
// scales a normalised value into the range first, so NaN arrives as NaN.
TEST_P (Lv2HostileValueTest, IsIgnoredOrLimitedAndTheSoundStaysFinite)
{
    const auto instance = zel::test::loadBuiltLv2Plugin();
    ASSERT_NE (instance, nullptr);
    zel::test::setParameter (*instance, "attack", "3");
    zel::test::setParameter (*instance, "volume", "-20");
    zel::test::renderNotes (*instance, {}, 0.05);
    const auto before = zel::test::savedParameterValues (*instance);

    zel::test::setEveryParameter (*instance, GetParam().normalised);
    const auto rendered = zel::test::renderNotes (*instance, zel::test::testChord(), 1.0);
    EXPECT_TRUE (zel::test::allFinite (rendered));
    EXPECT_GT (rendered.getMagnitude (0, rendered.getNumSamples()), 0.0f);
    zel::test::expectWhereHostileValueLeavesThem (GetParam(), before, zel::test::savedParameterValues (*instance));
}

INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          Lv2HostileValueTest,
                          ::testing::ValuesIn (zel::test::hostileValues()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
// zelpad loads exactly the bundle it is given: a copy installed in ~/.lv2 neither stands in for
// it nor makes lilv complain, and that copy loads too when asked for.
TEST (Lv2Loading, ZelpadLoadsExactlyTheBundleItIsGiven)
{
    const zel::test::ScratchFolder scratch;
    const auto home = scratch.file ("home");
    const auto installed = home.getChildFile (".lv2/ZEL PAD.lv2");
    ASSERT_TRUE (installed.createDirectory());
    ASSERT_TRUE (zel::test::builtLv2Bundle().copyDirectoryTo (installed));
    const auto elsewhere = scratch.file ("elsewhere/ZEL PAD.lv2");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (zel::test::builtLv2Bundle().copyDirectoryTo (elsewhere));

    const auto render = [&] (const juce::File& bundle, const juce::String& name) {
        return zel::test::runZelpad ({ "render", "--plugin", bundle.getFullPathName(), "--samples", "4800", "--note", "60:100", "-q", "--out",
                                       scratch.file (name).getFullPathName() },
                                     zel::test::Display::inherited, home);
    };
    for (const auto& [bundle, name] : { std::pair { zel::test::builtLv2Bundle(), "built.wav" }, std::pair { installed, "installed.wav" },
                                        std::pair { elsewhere, "elsewhere.wav" } })
    {
        const auto result = render (bundle, name);
        EXPECT_EQ (result.exitCode, 0) << bundle.getFullPathName() << ": " << result.standardError;
        EXPECT_EQ (result.standardError, "") << bundle.getFullPathName();
    }

    // With the installed copy broken, the build's bundle still loads: it is the one loaded.
    for (const auto& binary : installed.findChildFiles (juce::File::findFiles, false, "*.so"))
        ASSERT_TRUE (binary.deleteFile());
    const auto built = render (zel::test::builtLv2Bundle(), "built-again.wav");
    EXPECT_EQ (built.exitCode, 0) << built.standardError;
    EXPECT_NE (render (installed, "broken.wav").exitCode, 0);
}

} // namespace
