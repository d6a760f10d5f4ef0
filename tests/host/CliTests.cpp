#include "tests/host/BuiltArtefacts.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
using zel::test::runZelpad;
using zel::test::ScratchFolder;

bool isOneLine (const juce::String& text)
{
    return text.endsWithChar ('\n') && text.trimEnd().isNotEmpty() && ! text.trimEnd().containsAnyOf ("\r\n");
}

struct BadInput
{
    const char* name;
    // The arguments, given the scratch folder and the output file they must not create.
    std::function<juce::StringArray (const ScratchFolder&, const juce::File&)> arguments;
};

void writeSilentWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    juce::AudioBuffer<float> silence (1, 480);
    silence.clear();
    writer->writeFromAudioSampleBuffer (silence, 0, 480);
}

// A preset file's header and chunk list naming one empty component chunk; or the header alone.
void writePreset (const juce::File& file, const char* classId, bool withChunkList)
{
    juce::MemoryOutputStream bytes;
    bytes.write ("VST3", 4);
    bytes.writeInt (1);
    bytes.write (classId, 32);
    bytes.writeInt64 (withChunkList ? 48 : 4096);
    if (withChunkList)
    {
        bytes.write ("List", 4);
        bytes.writeInt (1);
        bytes.write ("Comp", 4);
        bytes.writeInt64 (48);
        bytes.writeInt64 (0);
    }
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));
}

juce::StringArray render (const juce::File& output, const juce::StringArray& extra)
{
    auto arguments = zel::test::renderArguments (output);
    arguments.addArray (extra);
    return arguments;
}

juce::StringArray renderWithPlugin (const juce::File& plugin, const juce::File& output)
{
    return { "render", "--plugin", plugin.getFullPathName(), "--out", output.getFullPathName() };
}

const BadInput badInputs[] {
    { "MissingPlugin", [] (auto& s, auto& out) { return renderWithPlugin (s.file ("nowhere.vst3"), out); } },
    { "PluginIsAPlainFile", [] (auto& s, auto& out) { return renderWithPlugin (s.file ("text.txt"), out); } },
    { "Vst3FolderWithoutModule", [] (auto& s, auto& out) { return renderWithPlugin (s.file ("empty.vst3"), out); } },
    { "InfoOnMissingPlugin", [] (auto& s, auto&) { return juce::StringArray { "info", "--plugin", s.file ("nowhere.vst3").getFullPathName() }; } },
    { "UnknownParameter", [] (auto&, auto& out) { return render (out, { "--param", "loudness=1" }); } },
    { "ParameterValueOutOfRange", [] (auto&, auto& out) { return render (out, { "--param", "attack=9" }); } },
    { "ParameterValueNotANumber", [] (auto&, auto& out) { return render (out, { "--param", "attack=fast" }); } },
    { "ParameterWithoutValue", [] (auto&, auto& out) { return render (out, { "--param", "attack" }); } },
    { "ParameterUnitThatDoesNotFit", [] (auto&, auto& out) { return render (out, { "--param", "attack=50 %" }); } },
    { "ParameterValueTextOutOfRange", [] (auto&, auto& out) { return render (out, { "--param", "attack=9000 ms" }); } },
    { "NoteFieldNotANumber", [] (auto&, auto& out) { return render (out, { "--note", "60:100:x" }); } },
    { "NoteVelocityZero", [] (auto&, auto& out) { return render (out, { "--note", "60:0:0:100" }); } },
    { "NoteNumberTooHigh", [] (auto&, auto& out) { return render (out, { "--note", "128:100" }); } },
    { "NoteOffBeforeOn", [] (auto&, auto& out) { return render (out, { "--note", "60:100:500:100" }); } },
    { "NoteWithTooManyFields", [] (auto&, auto& out) { return render (out, { "--note", "60:100:0:100:5" }); } },
    { "MissingMidiFile", [] (auto& s, auto& out) { return render (out, { "--midi", s.file ("missing.mid").getFullPathName() }); } },
    { "MidiFileThatIsText", [] (auto& s, auto& out) { return render (out, { "--midi", s.file ("text.txt").getFullPathName() }); } },
    { "MissingStateFile", [] (auto& s, auto& out) { return render (out, { "--state-in", s.file ("missing.state").getFullPathName() }); } },
    { "StateFileOfText", [] (auto& s, auto& out) { return render (out, { "--state-in", s.file ("text.txt").getFullPathName() }); } },
    { "StateFileEmpty", [] (auto& s, auto& out) { return render (out, { "--state-in", s.file ("empty.state").getFullPathName() }); } },
    { "StateFileThatIsAWav", [] (auto& s, auto& out) { return render (out, { "--state-in", s.file ("sound.wav").getFullPathName() }); } },
    { "StateFileIsAFolder", [] (auto& s, auto& out) { return render (out, { "--state-in", s.file ("taken.wav").getFullPathName() }); } },
    { "PresetOfAnotherPlugin", [] (auto& s, auto& out) { return render (out, { "--state-in", s.file ("other.vstpreset").getFullPathName() }); } },
    { "PresetCutShort", [] (auto& s, auto& out) { return render (out, { "--state-in", s.file ("short.vstpreset").getFullPathName() }); } },
    { "StateOutputIsTheOutput", [] (auto&, auto& out) { return render (out, { "--state-out", out.getFullPathName() }); } },
    { "StateOutputLinksToTheOutput", [] (auto& s, auto& out) { return render (out, { "--state-out", s.file ("link-to-out.wav").getFullPathName() }); } },
    { "UnknownOutputFormat", [] (auto& s, auto&) { return render (s.file ("out.mp3"), {}); } },
    { "OutputWithoutExtension", [] (auto& s, auto&) { return render (s.file ("out"), {}); } },
    { "BitsForOggVorbis", [] (auto& s, auto&) { return render (s.file ("out.ogg"), { "--bits", "16" }); } },
    { "ThirtyTwoBitFlac", [] (auto& s, auto&) { return render (s.file ("out.flac"), { "--bits", "32" }); } },
    { "EightBits", [] (auto&, auto& out) { return render (out, { "--bits", "8" }); } },
    { "FractionalSampleRate", [] (auto&, auto& out) { return render (out, { "--rate", "48000.5" }); } },
    { "MidiFileIsAFolder", [] (auto& s, auto& out) { return render (out, { "--midi", s.file ("taken.wav").getFullPathName() }); } },
    { "AutomationWithoutPosition", [] (auto&, auto& out) { return render (out, { "--automate", "volume=-6" }); } },
    { "AutomationOfUnknownParameter", [] (auto&, auto& out) { return render (out, { "--automate", "loudness=0:1" }); } },
    { "ScreenshotAsJpeg", [] (auto& s, auto&) { return juce::StringArray { "screenshot", "--out", s.file ("shot.jpg").getFullPathName() }; } },
    { "ScreenshotNoteWithPositions", [] (auto& s, auto&) { return juce::StringArray { "screenshot", "--out", s.file ("shot.png").getFullPathName(), "--note", "60:100:0:10" }; } },
    { "PresetWithoutPresetName", [] (auto& s, auto&) { return juce::StringArray { "preset", "--out", s.file ("p.state").getFullPathName() }; } },
    { "PresetFromTheLv2Bundle", [] (auto& s, auto&) { return juce::StringArray { "preset", "--plugin", zel::test::builtLv2Bundle().getFullPathName(), "--out", s.file ("p.vstpreset").getFullPathName() }; } },
    { "StateOutputFromTheLv2Bundle", [] (auto& s, auto& out) { return juce::StringArray { "render", "--plugin", zel::test::builtLv2Bundle().getFullPathName(), "--out", out.getFullPathName(), "--state-out", s.file ("p.vstpreset").getFullPathName() }; } },
    { "PresetWithUnknownParameter", [] (auto& s, auto&) { return juce::StringArray { "preset", "--out", s.file ("p.vstpreset").getFullPathName(), "--param", "x=1" }; } },
    { "ProgramOutOfRange", [] (auto&, auto& out) { return render (out, { "--program", "4" }); } },
    { "ChannelsThePluginRefuses", [] (auto&, auto& out) { return render (out, { "--channels", "6" }); } },
    { "BothLengths", [] (auto&, auto& out) { return render (out, { "--samples", "10", "--seconds", "1" }); } },
    { "NegativeLength", [] (auto&, auto& out) { return render (out, { "--samples", "-5" }); } },
    { "UnknownOption", [] (auto&, auto& out) { return render (out, { "--loud" }); } },
    { "UnknownCommand", [] (auto&, auto&) { return juce::StringArray { "play" }; } },
    { "NoOutput", [] (auto&, auto&) { return juce::StringArray { "render", "--plugin", zel::test::builtBundle().getFullPathName() }; } },
    { "OutputFolderMissing", [] (auto& s, auto&) { return render (s.file ("missing/out.wav"), {}); } },
    { "OutputIsAFolder", [] (auto& s, auto&) { return render (s.file ("taken.wav"), {}); } },
    { "StateOutputFolderMissing", [] (auto& s, auto& out) { return render (out, { "--state-out", s.file ("missing/out.state").getFullPathName() }); } },
};

class BadInputTest : public ::testing::TestWithParam<BadInput>
{
};

TEST_P (BadInputTest, FailsWithOneLineOnStderrAndWritesNothing)
{
    const ScratchFolder scratch;
    ASSERT_TRUE (scratch.file ("text.txt").replaceWithText ("neither a plug-in nor a MIDI file"));
    ASSERT_TRUE (scratch.file ("empty.vst3").createDirectory());
    ASSERT_TRUE (scratch.file ("taken.wav").createDirectory());
    ASSERT_TRUE (scratch.file ("empty.state").create().wasOk());
    writeSilentWav (scratch.file ("sound.wav"));
    writePreset (scratch.file ("other.vstpreset"), "0123456789ABCDEF0123456789ABCDEF", true);
    writePreset (scratch.file ("short.vstpreset"), "ABCDEF019182FAEB566176615A706431", false);
    const auto output = scratch.file ("out.wav");
    ASSERT_TRUE (output.createSymbolicLink (scratch.file ("link-to-out.wav"), true));
    const auto before = scratch.contents();

    const auto result = runZelpad (GetParam().arguments (scratch, output));

    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (isOneLine (result.standardError)) << result.standardError;
    EXPECT_TRUE (result.standardError.startsWith ("zelpad: ")) << result.standardError;
    EXPECT_EQ (scratch.contents(), before);
}

INSTANTIATE_TEST_SUITE_P (Zelpad, BadInputTest, ::testing::ValuesIn (badInputs), [] (const auto& testInfo) { return std::string (testInfo.param.name); });

class HelpTest : public ::testing::TestWithParam<juce::StringArray>
{
};

TEST_P (HelpTest, PrintsUsageAndSucceeds)
{
    const auto result = runZelpad (GetParam());

    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.standardOutput.contains ("Usage")) << result.standardOutput;
    EXPECT_EQ (result.standardError, "");
}

INSTANTIATE_TEST_SUITE_P (Zelpad,
                          HelpTest,
                          ::testing::Values (juce::StringArray { "--help" },
                                             juce::StringArray { "-h" },
                                             juce::StringArray { "info", "--help" },
                                             juce::StringArray { "render", "--help" },
                                             juce::StringArray { "render", "-h" },
                                             juce::StringArray { "screenshot", "--help" },
                                             juce::StringArray { "preset", "--help" }),
                          [] (const auto& testInfo) { return testInfo.param.joinIntoString ("").removeCharacters ("-").toStdString(); });

TEST (InfoCommandTest, JsonDescribesThePluginAsTheHostSeesIt)
{
    const auto result = runZelpad ({ "info", "--json", "--plugin", zel::test::builtBundle().getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    juce::var info;
    ASSERT_TRUE (juce::JSON::parse (result.standardOutput, info).wasOk()) << result.standardOutput;

    EXPECT_EQ (info["name"].toString(), "ZEL PAD");
    EXPECT_EQ (info["vendor"].toString(), "ZEL Audio");
    EXPECT_EQ (info["version"].toString(), "0.1.0");
    EXPECT_EQ (info["factory"]["vendor"].toString(), "ZEL Audio");
    EXPECT_EQ (static_cast<int> (info["factory"]["flags"]), 0x10);

    const auto* classes = info["factory"]["classes"].getArray();
    ASSERT_NE (classes, nullptr);
    ASSERT_EQ (classes->size(), 3);
    EXPECT_EQ ((*classes)[0]["classId"].toString(), "ABCDEF019182FAEB566176615A706431");
    EXPECT_EQ ((*classes)[0]["subCategories"].toString(), "Instrument|Synth");
    EXPECT_EQ ((*classes)[0]["sdkVersion"].toString(), "VST 3.7.12");

    EXPECT_EQ (static_cast<int> (info["buses"]["outputs"][0]["channels"]), 2);
    EXPECT_EQ (info["buses"]["inputs"].size(), 0);
    EXPECT_EQ (static_cast<double> (info["tail"]), 24.0) << "the longest release and the reverb's decay to -120 dB";

    const auto* parameters = info["parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    ASSERT_EQ (parameters->size(), 11);
    EXPECT_EQ ((*parameters)[4]["id"].toString(), "attack");
    EXPECT_EQ ((*parameters)[4]["name"].toString(), "Attack");
    EXPECT_EQ ((*parameters)[4]["defaultText"].toString(), "1.00 s");
    EXPECT_EQ ((*parameters)[4]["minimumText"].toString(), "50 ms");
    EXPECT_EQ ((*parameters)[4]["maximumText"].toString(), "8.00 s");
    EXPECT_EQ ((*parameters)[10]["name"].toString(), "Program");

    const auto* programs = info["programs"].getArray();
    ASSERT_NE (programs, nullptr);
    EXPECT_EQ (programs->size(), 4);
    EXPECT_EQ ((*programs)[1].toString(), "Dark Choir");
}

class InfoProgramOrderTest : public ::testing::TestWithParam<bool>
{
};

TEST_P (InfoProgramOrderTest, ListsTheProgramsInThePluginsOrderAndSaysNothingOnStderr)
{
    const auto bundle = GetParam() ? zel::test::builtLv2Bundle() : zel::test::builtBundle();

    const auto result = runZelpad ({ "info", "--json", "--plugin", bundle.getFullPathName() });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (result.standardError, "");
    juce::var info;
    ASSERT_TRUE (juce::JSON::parse (result.standardOutput, info).wasOk()) << result.standardOutput;
    juce::StringArray programs;
    for (const auto& name : *info["programs"].getArray())
        programs.add (name.toString());
    EXPECT_EQ (programs, juce::StringArray ({ "Living Pad", "Dark Choir", "Bright Halo", "Slow Breath" }));
}

INSTANTIATE_TEST_SUITE_P (Zelpad, InfoProgramOrderTest, ::testing::Values (false, true), [] (const auto& testInfo) { return testInfo.param ? "Lv2" : "Vst3"; });

struct UsageMessage
{
    const char* name;
    juce::StringArray arguments;
    const char* expected;
};

class UsageMessageTest : public ::testing::TestWithParam<UsageMessage>
{
};

TEST_P (UsageMessageTest, SaysWhatIsWrongInTheCommandsOwnTerms)
{
    const auto result = runZelpad (GetParam().arguments);

    EXPECT_EQ (result.exitCode, 2);
    EXPECT_TRUE (result.standardError.contains (GetParam().expected)) << result.standardError;
}

INSTANTIATE_TEST_SUITE_P (Zelpad,
                          UsageMessageTest,
                          ::testing::Values (UsageMessage { "WholeSampleRate", { "render", "--out", "x.wav", "--rate", "48000.5" }, "whole number" },
                                             UsageMessage { "HeldNote", { "screenshot", "--out", "x.png", "--note", "60" }, "a held note is NOTE:VEL:" },
                                             UsageMessage { "RenderNote", { "render", "--out", "x.wav", "--note", "60" }, "NOTE:VEL:ON:OFF" },
                                             UsageMessage { "Formats", { "render", "--out", "x.mp3" }, ".wav, .flac, .ogg, .aiff, .aif, .caf" },
                                             UsageMessage { "HelpOfTheCommand", { "preset", "--program", "x" }, "try zelpad preset --help" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (RenderSummaryTest, CountsInCorrectPluralsAndQuietSaysNothing)
{
    const zel::test::ScratchFolder scratch;
    auto arguments = zel::test::renderArguments (scratch.file ("out.wav"));
    arguments.addArray ({ "--channels", "1", "--samples", "1" });

    const auto result = runZelpad (arguments);
    arguments.add ("--quiet");
    const auto quiet = runZelpad (arguments);

    EXPECT_TRUE (result.standardOutput.contains ("(1 sample, 1 channel at 48000 Hz")) << result.standardOutput;
    EXPECT_EQ (result.standardError, "");
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.standardOutput, "");
    EXPECT_EQ (quiet.standardError, "");
}

TEST (ZelpadCommandLineTest, TellsItsVersionAndNamesAnUnknownCommand)
{
    const auto version = runZelpad ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_TRUE (version.standardOutput.startsWith ("zelpad 0.1.0")) << version.standardOutput;

    const auto unknown = runZelpad ({ "frobnicate" });
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (unknown.standardError.contains ("no command \"frobnicate\"")) << unknown.standardError;
}

TEST (InfoCommandTest, TextListsClassesParametersAndPrograms)
{
    const auto result = runZelpad ({ "info", "--plugin", zel::test::builtBundle().getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    for (const auto* expected : { "Audio Module Class", "ABCDEF011234ABCD566176615A706431", "Instrument|Synth", "VST 3.7.12",
                                  "Odd/Even", "-10.0 dB", "Slow Breath", "Tail: 24 s" })
        EXPECT_TRUE (result.standardOutput.contains (expected)) << expected;
}
} // namespace
