/*
 * Runs the zelpad executable through runZelpad and checks its exit code, standard output and
 * standard error. Most of the file is the badInputs table: each row pairs an argument list with
 * the exit code and a fragment of the one stderr line zelpad must print. The shared fixture first
 * lays out scratch files for those rows to point at, such as folders in place of files, damaged
 * presets and a symbolic link. After the run it requires that neither the scratch folder nor the
 * user preset folder has changed. The other tests cover help output, the info command in JSON and
 * text, program order in both plug-in formats, usage wording, the render summary, the version and
 * the past-the-end warnings.
 */
#include "tests/host/BuiltArtefacts.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"

#include "plugin/VstPresetFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using zel::test::runZelpad;
using zel::test::ScratchFolder;

// True only if the text ends in a newline, has something before it, and has no CR or LF left once
// trailing whitespace is trimmed: "zelpad: x\n" passes, while "\n", "a\nb\n" and "zelpad: x" with
// no newline fail.
bool isOneLine (const juce::String& text)
{
    return text.endsWithChar ('\n') && text.trimEnd().isNotEmpty() && ! text.trimEnd().containsAnyOf ("\r\n");
}

// One row of the bad-input table; gtest uses name as the instance name, so each name must be
// unique and made only of letters, digits and underscores.
struct BadInput
{
    const char* name;
    int exitCode; // 2 for invalid arguments, 1 when the work fails
    const char* message; // a part of the one line it must print
    // The arguments, given the scratch folder and the output file they must not create.
    std::function<juce::StringArray (const ScratchFolder&, const juce::File&)> arguments;
};

// Writes 480 samples of mono 16-bit silence at 48000 Hz, which is 10 ms, so the fixture has a real
// WAV file to pass as a state file.
void writeSilentWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    // The writer takes ownership of the output stream and finishes the file when it goes out of
    // scope at the end of this function.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    juce::AudioBuffer<float> silence (1, 480);
    silence.clear();
    writer->writeFromAudioSampleBuffer (silence, 0, 480);
}

// A preset file's header and chunk list naming one empty component chunk; or the header alone.
void writePreset (const juce::File& file, const char* classId, bool withChunkList)
{
    // The header is the 4-byte "VST3" tag, a 4-byte version of 1, a 32-character class ID and an
    // 8-byte chunk-list offset: 4 + 4 + 32 + 8 = 48, so an offset of 48 points at the list written
    // straight after it, while 4096 points far past the end of a 48-byte file.
    juce::MemoryOutputStream bytes;
    bytes.write ("VST3", 4);
    bytes.writeInt (1);
    bytes.write (classId, 32);
    bytes.writeInt64 (withChunkList ? 48 : 4096);
    // The list holds one entry, "Comp", at offset 48 with size 0, so the component chunk is empty.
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

// Where zelpad keeps the user's presets; the tests run with a scratch home.
juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets/ZEL Audio/ZEL PAD");
}

// A preset file for ZEL PAD, well-formed but for its component state: random bytes or zeros,
// which the plug-in cannot restore.
void writeDamagedPreset (const juce::File& file, bool random)
{
    // A fixed seed of 31 gives the same 400 bytes on every run, so the random-state rows always
    // meet the same damaged state.
    std::string state (400, '\0');
    juce::Random bytes (31);
    for (auto& byte : state)
        byte = random ? static_cast<char> (bytes.nextInt (256)) : '\0';
    // This is the class ID the info test expects for the first factory class, so only the state is
    // wrong and not which plug-in the preset names.
    const auto preset = VstPresetFormat::write ("ABCDEF019182FAEB566176615A706431", state);
    // The user preset folder under the scratch home may not exist yet; createDirectory also makes
    // any missing parent folders.
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithData (preset.data(), preset.size()));
}

// Starts from the standard render arguments for this output and appends the extra options after
// them.
juce::StringArray renderCommand (const juce::File& output, const juce::StringArray& extra)
{
    auto arguments = zel::test::renderArguments (output);
    arguments.addArray (extra);
    return arguments;
}

// A bare render command that names only this plug-in and output, for rows where the plug-in path
// itself is what is wrong.
juce::StringArray renderWithPlugin (const juce::File& plugin, const juce::File& output)
{
    return { "render", "--plugin", plugin.getFullPathName(), "--out", output.getFullPathName() };
}

// Screenshot of the built VST3 bundle into shot.png in the scratch folder, with the extra options
// after the base ones.
juce::StringArray screenshotCommand (const ScratchFolder& scratch, const juce::StringArray& extra)
{
    juce::StringArray arguments { "screenshot", "--plugin", zel::test::builtBundle().getFullPathName(), "--out", scratch.file ("shot.png").getFullPathName() };
    arguments.addArray (extra);
    return arguments;
}

// Each row's arguments lambda gets the scratch folder and out.wav, and names fixture files set up
// by the test. The two name-length rows count bytes: 252 n's plus ".wav" make a 256-byte name, one
// more than 255 allows, and 247 n's plus ".vstpreset" make 257. In a few rows a literal "inf",
// "nan" or a value such as 1e-400 or 1e400 tests how zelpad parses numbers. Rows that build their
// own StringArray choose the command and plug-in bundle themselves instead of using the render
// defaults.
const BadInput badInputs[] {
    { "MissingPlugin", 1, "no plug-in at", [] (auto& s, auto& out) { return renderWithPlugin (s.file ("nowhere.vst3"), out); } },
    { "PluginIsAPlainFile", 1, "is not a plug-in bundle", [] (auto& s, auto& out) { return renderWithPlugin (s.file ("text.txt"), out); } },
    { "Vst3FolderWithoutModule", 1, "is not a plug-in bundle", [] (auto& s, auto& out) { return renderWithPlugin (s.file ("empty.vst3"), out); } },
    { "InfoOnMissingPlugin", 1, "no plug-in at", [] (auto& s, auto&) { return juce::StringArray { "info", "--plugin", s.file ("nowhere.vst3").getFullPathName() }; } },
    { "UnknownParameter", 2, "unknown parameter ID 'loudness'", [] (auto&, auto& out) { return renderCommand (out, { "--param", "loudness=1" }); } },
    { "ParameterValueOutOfRange", 2, "value 9 for parameter 'attack' is out of range (0.05 to 8 s)", [] (auto&, auto& out) { return renderCommand (out, { "--param", "attack=9" }); } },
    { "ParameterValueNotANumber", 2, "value 'fast' for parameter 'attack' is not seconds", [] (auto&, auto& out) { return renderCommand (out, { "--param", "attack=fast" }); } },
    { "ParameterWithoutValue", 2, "malformed parameter setting 'attack'", [] (auto&, auto& out) { return renderCommand (out, { "--param", "attack" }); } },
    { "ParameterUnitThatDoesNotFit", 2, "value '50 %' for parameter 'attack' is not seconds", [] (auto&, auto& out) { return renderCommand (out, { "--param", "attack=50 %" }); } },
    { "ParameterDecibelsOutOfRange", 2, "value -70 dB for parameter 'volume' is out of range (-60 to 6 dB)", [] (auto&, auto& out) { return renderCommand (out, { "--param", "volume=-70 dB" }); } },
    { "ParameterValueTextOutOfRange", 2, "value 9000 ms for parameter 'attack' is out of range (0.05 to 8 s)", [] (auto&, auto& out) { return renderCommand (out, { "--param", "attack=9000 ms" }); } },
    { "NoteFieldNotANumber", 2, "'x' is not a whole number", [] (auto&, auto& out) { return renderCommand (out, { "--note", "60:100:x" }); } },
    { "NoteVelocityZero", 2, "the velocity must be 1 to 127", [] (auto&, auto& out) { return renderCommand (out, { "--note", "60:0:0:100" }); } },
    { "NoteNumberTooHigh", 2, "the note must be 0 to 127", [] (auto&, auto& out) { return renderCommand (out, { "--note", "128:100" }); } },
    { "NoteOffBeforeOn", 2, "the note-off position must come after the note-on", [] (auto&, auto& out) { return renderCommand (out, { "--note", "60:100:500:100" }); } },
    { "NoteWithTooManyFields", 2, "it needs two to four fields", [] (auto&, auto& out) { return renderCommand (out, { "--note", "60:100:0:100:5" }); } },
    { "MissingMidiFile", 1, "cannot read MIDI file", [] (auto& s, auto& out) { return renderCommand (out, { "--midi", s.file ("missing.mid").getFullPathName() }); } },
    { "MidiFileThatIsText", 1, "is not a standard MIDI file", [] (auto& s, auto& out) { return renderCommand (out, { "--midi", s.file ("text.txt").getFullPathName() }); } },
    { "MissingStateFile", 1, "cannot read state file", [] (auto& s, auto& out) { return renderCommand (out, { "--state-in", s.file ("missing.state").getFullPathName() }); } },
    { "StateFileOfText", 1, "neither a VST3 preset of ZEL PAD nor a state zelpad saved", [] (auto& s, auto& out) { return renderCommand (out, { "--state-in", s.file ("text.txt").getFullPathName() }); } },
    { "StateFileEmpty", 1, "neither a VST3 preset of ZEL PAD nor a state zelpad saved", [] (auto& s, auto& out) { return renderCommand (out, { "--state-in", s.file ("empty.state").getFullPathName() }); } },
    { "StateFileThatIsAWav", 1, "neither a VST3 preset of ZEL PAD nor a state zelpad saved", [] (auto& s, auto& out) { return renderCommand (out, { "--state-in", s.file ("sound.wav").getFullPathName() }); } },
    { "StateFileIsAFolder", 1, "it is a folder", [] (auto& s, auto& out) { return renderCommand (out, { "--state-in", s.file ("taken.wav").getFullPathName() }); } },
    { "PresetOfAnotherPlugin", 1, "it is a preset of another plug-in", [] (auto& s, auto& out) { return renderCommand (out, { "--state-in", s.file ("other.vstpreset").getFullPathName() }); } },
    { "PresetCutShort", 1, "the preset file is damaged", [] (auto& s, auto& out) { return renderCommand (out, { "--state-in", s.file ("short.vstpreset").getFullPathName() }); } },
    { "PresetWithRandomState", 1, "random.vstpreset: the preset file is damaged: its state cannot be read", [] (auto& s, auto& out) { return renderCommand (out, { "--state-in", s.file ("random.vstpreset").getFullPathName(), "--state-out", s.file ("saved.vstpreset").getFullPathName() }); } },
    { "PresetWithZerosForState", 1, "zeros.vstpreset: the preset file is damaged: its state cannot be read", [] (auto& s, auto& out) { return renderCommand (out, { "--state-in", s.file ("zeros.vstpreset").getFullPathName() }); } },
    { "DamagedUserPresetByName", 1, "Damaged.vstpreset: the preset file is damaged: its state cannot be read", [] (auto&, auto& out) { return renderCommand (out, { "--state-in", "Damaged" }); } },
    { "StateNameOfNothing", 1, "--state-in \"No Such Preset\": no file and none of your presets has that name", [] (auto&, auto& out) { return renderCommand (out, { "--state-in", "No Such Preset" }); } },
    { "UserPresetNameNotUtf8", 2, "A name must be valid UTF-8 text", [] (auto&, auto&) { return juce::StringArray { "preset", "--plugin", zel::test::builtBundle().getFullPathName(), "--name", juce::String::fromUTF8 ("bad\xff\xfeutf8", 9) }; } },
    { "StateOutputIsTheOutput", 2, "--out and --state-out name the same file", [] (auto&, auto& out) { return renderCommand (out, { "--state-out", out.getFullPathName() }); } },
    { "StateOutputLinksToTheOutput", 2, "--out and --state-out name the same file", [] (auto& s, auto& out) { return renderCommand (out, { "--state-out", s.file ("link-to-out.wav").getFullPathName() }); } },
    { "UnknownOutputFormat", 2, "cannot tell the audio format", [] (auto& s, auto&) { return renderCommand (s.file ("out.mp3"), {}); } },
    { "OutputWithoutExtension", 2, "cannot tell the audio format", [] (auto& s, auto&) { return renderCommand (s.file ("out"), {}); } },
    { "BitsForOggVorbis", 2, "--bits does not apply to .ogg files", [] (auto& s, auto&) { return renderCommand (s.file ("out.ogg"), { "--bits", "16" }); } },
    { "ThirtyTwoBitFlac", 2, ".flac files hold at most 24-bit samples", [] (auto& s, auto&) { return renderCommand (s.file ("out.flac"), { "--bits", "32" }); } },
    { "EightBits", 2, "--bits: needs 16, 24 or 32, not '8'", [] (auto&, auto& out) { return renderCommand (out, { "--bits", "8" }); } },
    { "FractionalSampleRate", 2, "--rate: needs a whole number", [] (auto&, auto& out) { return renderCommand (out, { "--rate", "48000.5" }); } },
    { "MidiFileIsAFolder", 1, "it is a folder", [] (auto& s, auto& out) { return renderCommand (out, { "--midi", s.file ("taken.wav").getFullPathName() }); } },
    { "AutomationWithoutPosition", 2, "malformed automation 'volume=-6'", [] (auto&, auto& out) { return renderCommand (out, { "--automate", "volume=-6" }); } },
    { "AutomationOfUnknownParameter", 2, "--automate: unknown parameter ID 'loudness'", [] (auto&, auto& out) { return renderCommand (out, { "--automate", "loudness=0:1" }); } },
    { "ScreenshotAsJpeg", 2, "a screenshot is a PNG file", [] (auto& s, auto&) { return juce::StringArray { "screenshot", "--plugin", zel::test::builtBundle().getFullPathName(), "--out", s.file ("shot.jpg").getFullPathName() }; } },
    { "ScreenshotNoteWithPositions", 2, "malformed note '60:100:0:10'", [] (auto& s, auto&) { return juce::StringArray { "screenshot", "--plugin", zel::test::builtBundle().getFullPathName(), "--out", s.file ("shot.png").getFullPathName(), "--note", "60:100:0:10" }; } },
    { "PresetWithoutPresetName", 2, "must end in .vstpreset", [] (auto& s, auto&) { return juce::StringArray { "preset", "--plugin", zel::test::builtBundle().getFullPathName(), "--out", s.file ("p.state").getFullPathName() }; } },
    { "PresetFromTheLv2Bundle", 1, "a .vstpreset is made from the VST3 bundle", [] (auto& s, auto&) { return juce::StringArray { "preset", "--plugin", zel::test::builtLv2Bundle().getFullPathName(), "--out", s.file ("p.vstpreset").getFullPathName() }; } },
    { "StateOutputFromTheLv2Bundle", 1, "--state-in and --state-out take VST3 presets", [] (auto& s, auto& out) { return juce::StringArray { "render", "--plugin", zel::test::builtLv2Bundle().getFullPathName(), "--out", out.getFullPathName(), "--state-out", s.file ("p.vstpreset").getFullPathName() }; } },
    { "PresetWithUnknownParameter", 2, "unknown parameter ID 'x'", [] (auto& s, auto&) { return juce::StringArray { "preset", "--plugin", zel::test::builtBundle().getFullPathName(), "--out", s.file ("p.vstpreset").getFullPathName(), "--param", "x=1" }; } },
    { "ProgramOutOfRange", 1, "program 4 does not exist", [] (auto&, auto& out) { return renderCommand (out, { "--program", "4" }); } },
    { "ChannelsThePluginRefuses", 1, "does not accept 6 output channels", [] (auto&, auto& out) { return renderCommand (out, { "--channels", "6" }); } },
    { "BothLengths", 2, "--samples excludes --seconds", [] (auto&, auto& out) { return renderCommand (out, { "--samples", "10", "--seconds", "1" }); } },
    { "NegativeLength", 2, "--samples: must be 1 to", [] (auto&, auto& out) { return renderCommand (out, { "--samples", "-5" }); } },
    { "UnknownOption", 2, "was not expected: --loud", [] (auto&, auto& out) { return renderCommand (out, { "--loud" }); } },
    { "UnknownCommand", 2, "no command \"play\"", [] (auto&, auto&) { return juce::StringArray { "play" }; } },
    { "NoOutput", 2, "--out is required", [] (auto&, auto&) { return juce::StringArray { "render", "--plugin", zel::test::builtBundle().getFullPathName() }; } },
    // Every output is checked before any work; one that cannot be written fails the work (1).
    { "OutputFolderMissing", 1, "does not exist", [] (auto& s, auto&) { return renderCommand (s.file ("missing/out.wav"), {}); } },
    { "OutputIsAFolder", 1, "it is a folder", [] (auto& s, auto&) { return renderCommand (s.file ("taken.wav"), {}); } },
    { "OutputInsideAFile", 1, "text.txt/out.wav: Not a directory", [] (auto& s, auto&) { return renderCommand (s.file ("text.txt/out.wav"), {}); } },
    { "OutputNameTooLong", 1, "is 256 bytes long, and a name may have at most 255", [] (auto& s, auto&) { return renderCommand (s.file (juce::String::repeatedString ("n", 252) + ".wav"), { "--samples", "480" }); } },
    { "StateOutputFolderMissing", 1, "does not exist", [] (auto& s, auto& out) { return renderCommand (out, { "--state-out", s.file ("missing/out.state").getFullPathName() }); } },
    { "StateOutputNameTooLong", 1, "is 257 bytes long", [] (auto& s, auto& out) { return renderCommand (out, { "--samples", "480", "--state-out", s.file (juce::String::repeatedString ("n", 247) + ".vstpreset").getFullPathName() }); } },
    { "PresetOutputIsAFolder", 1, "it is a folder", [] (auto& s, auto&) { return juce::StringArray { "preset", "--plugin", zel::test::builtBundle().getFullPathName(), "--out", s.file ("taken.vstpreset").getFullPathName() }; } },
    // Every number option refuses NaN, infinities and empty values, and every ID option an empty ID, by name (2).
    { "ScaleNaN", 2, "--scale: needs a number from 1", [] (auto& s, auto&) { return screenshotCommand (s, { "--scale", "NaN" }); } },
    { "ScaleInfinite", 2, "--scale: needs a number from 1", [] (auto& s, auto&) { return screenshotCommand (s, { "--scale", "inf" }); } },
    { "ScaleEmpty", 2, "not ''", [] (auto& s, auto&) { return screenshotCommand (s, { "--scale", "" }); } },
    { "SecondsNaN", 2, "--seconds: needs a number, not 'nan'", [] (auto&, auto& out) { return renderCommand (out, { "--seconds", "nan" }); } },
    { "SecondsInfinite", 2, "--seconds: needs a number, not 'Infinity'", [] (auto&, auto& out) { return renderCommand (out, { "--seconds", "Infinity" }); } },
    { "SecondsEmpty", 2, "--seconds: needs a number, not ''", [] (auto&, auto& out) { return renderCommand (out, { "--seconds", "" }); } },
    { "SecondsTooCloseToZero", 2, "--seconds: 0 s is not 1 to", [] (auto&, auto& out) { return renderCommand (out, { "--seconds", "1e-400" }); } },
    { "BitsEmpty", 2, "--bits: needs 16, 24 or 32, not ''", [] (auto&, auto& out) { return renderCommand (out, { "--bits", "" }); } },
    { "RateEmpty", 2, "--rate: needs a whole number from 8000 to 384000, not ''", [] (auto&, auto& out) { return renderCommand (out, { "--rate", "" }); } },
    { "ProgramNaN", 2, "--program: needs a whole number", [] (auto&, auto& out) { return renderCommand (out, { "--program", "nan" }); } },
    { "NoteFieldNaN", 2, "'nan' is not a whole number", [] (auto&, auto& out) { return renderCommand (out, { "--note", "60:nan" }); } },
    { "ParameterWithoutId", 2, "malformed parameter setting '=0.5': no parameter ID before '='", [] (auto&, auto& out) { return renderCommand (out, { "--param", "=0.5" }); } },
    { "ParameterWithoutValueAfterEquals", 2, "malformed parameter setting 'bright=': no value after '='", [] (auto&, auto& out) { return renderCommand (out, { "--param", "bright=" }); } },
    { "ParameterNaN", 2, "value 'nan' for parameter 'bright' is not a number", [] (auto&, auto& out) { return renderCommand (out, { "--param", "bright=nan" }); } },
    { "ParameterInfinite", 2, "value '-inf dB' for parameter 'volume' is not decibels", [] (auto&, auto& out) { return renderCommand (out, { "--param", "volume=-inf dB" }); } },
    { "ParameterTooLargeForADouble", 2, "value 1e400 for parameter 'bright' is out of range (0 to 1)", [] (auto&, auto& out) { return renderCommand (out, { "--param", "bright=1e400" }); } },
    { "ParameterTooCloseToZeroBelowItsRange", 2, "value 1e-400 for parameter 'attack' is out of range (0.05 to 8 s)", [] (auto&, auto& out) { return renderCommand (out, { "--param", "attack=1e-400" }); } },
    { "AutomationWithoutPoints", 2, "malformed automation 'bright=': no POS:VALUE after '='", [] (auto&, auto& out) { return renderCommand (out, { "--automate", "bright=" }); } },
    { "AutomationWithoutId", 2, "malformed automation '=0:1': no parameter ID before '='", [] (auto&, auto& out) { return renderCommand (out, { "--automate", "=0:1" }); } },
    { "AutomationPointWithoutValue", 2, "'0:' has no value after ':'", [] (auto&, auto& out) { return renderCommand (out, { "--automate", "bright=0:" }); } },
    { "AutomationValueNaN", 2, "--automate: value 'nan' for parameter 'bright' is not a number", [] (auto&, auto& out) { return renderCommand (out, { "--automate", "bright=0:nan" }); } },
};

// Has no members of its own; each instance gets its row through GetParam().
class BadInputTest : public ::testing::TestWithParam<BadInput>
{
};

// Every instance builds the same fixture, runs one row's command and checks the exit code, the
// message, the one-line shape, the "zelpad: " prefix, the help pointer and that nothing was
// written.
TEST_P (BadInputTest, FailsWithOneLineOnStderrAndWritesNothing)
{
    // A fresh scratch folder for each instance, so no row sees files left by another.
    const ScratchFolder scratch;
    // text.txt serves as neither a plug-in nor MIDI nor state; empty.vst3 is a bundle folder with
    // no module; taken.wav and taken.vstpreset are folders where files are expected; empty.state
    // is a zero-byte file.
    ASSERT_TRUE (scratch.file ("text.txt").replaceWithText ("neither a plug-in nor a MIDI file"));
    ASSERT_TRUE (scratch.file ("empty.vst3").createDirectory());
    ASSERT_TRUE (scratch.file ("taken.wav").createDirectory());
    ASSERT_TRUE (scratch.file ("taken.vstpreset").createDirectory());
    ASSERT_TRUE (scratch.file ("empty.state").create().wasOk());
    writeSilentWav (scratch.file ("sound.wav"));
    // other.vstpreset names a different class ID with a valid chunk list; short.vstpreset has ZEL
    // PAD's class ID but a chunk-list offset past the end of the file.
    writePreset (scratch.file ("other.vstpreset"), "0123456789ABCDEF0123456789ABCDEF", true);
    writePreset (scratch.file ("short.vstpreset"), "ABCDEF019182FAEB566176615A706431", false);
    writeDamagedPreset (scratch.file ("random.vstpreset"), true);
    writeDamagedPreset (scratch.file ("zeros.vstpreset"), false);
    // Damaged.vstpreset goes into the user preset folder so that "--state-in Damaged" finds it by
    // name; it is rewritten in every instance.
    writeDamagedPreset (userPresetFolder().getChildFile ("Damaged.vstpreset"), true);
    // Counted after Damaged.vstpreset is written, so the count check later catches only files the
    // command adds.
    const auto presetsBefore = userPresetFolder().findChildFiles (juce::File::findFiles, false).size();
    const auto output = scratch.file ("out.wav");
    // link-to-out.wav points at out.wav, which does not exist yet; the StateOutputLinksToTheOutput
    // row uses it to name the output by a second path.
    ASSERT_TRUE (output.createSymbolicLink (scratch.file ("link-to-out.wav"), true));
    // Taken after every fixture file exists, so any difference afterwards comes from the command
    // alone.
    const auto before = scratch.contents();

    const auto result = runZelpad (GetParam().arguments (scratch, output));

    // Each check streams stderr into its failure message so a failing row shows what zelpad
    // printed.
    EXPECT_EQ (result.exitCode, GetParam().exitCode) << result.standardError;
    EXPECT_TRUE (result.standardError.contains (GetParam().message)) << result.standardError;
    EXPECT_TRUE (isOneLine (result.standardError)) << result.standardError;
    EXPECT_TRUE (result.standardError.startsWith ("zelpad: ")) << result.standardError;
    // Comparing the two booleans checks both ways: a usage error (exit 2) must contain "--help)",
    // and a failed job (exit 1) must not.
    EXPECT_EQ (result.standardError.contains ("--help)"), GetParam().exitCode == 2) << "only a usage error points to the help: " << result.standardError;
    // Nothing may be created, removed or changed in the scratch folder, including the output
    // out.wav.
    EXPECT_EQ (scratch.contents(), before);
    // The command also must not add a preset to the user's folder.
    EXPECT_EQ (userPresetFolder().findChildFiles (juce::File::findFiles, false).size(), presetsBefore);
}

// Instance names come from the rows' name field.
INSTANTIATE_TEST_SUITE_P (Zelpad, BadInputTest, ::testing::ValuesIn (badInputs), [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// lilv's own lines about a bundle it cannot read stay off stderr; their reason goes into zelpad's
// one line.
TEST (BrokenLv2BundleTest, GivesZelpadsOneLineWithLilvsReason)
{
    // Copies the real LV2 bundle and appends text that is not valid Turtle to its manifest.ttl, so
    // lilv cannot read the bundle.
    const ScratchFolder scratch;
    const auto bundle = scratch.file ("broken.lv2");
    ASSERT_TRUE (zel::test::builtLv2Bundle().copyDirectoryTo (bundle));
    ASSERT_TRUE (bundle.getChildFile ("manifest.ttl").appendText ("\nnot turtle {{{ .\n"));

    // Both info and render have to load the bundle, and each must fail the same way.
    for (const auto& arguments : { juce::StringArray { "info", "--plugin", bundle.getFullPathName() }, renderWithPlugin (bundle, scratch.file ("out.wav")) })
    {
        const auto result = runZelpad (arguments);

        EXPECT_EQ (result.exitCode, 1) << arguments[0];
        EXPECT_TRUE (isOneLine (result.standardError)) << result.standardError;
        // The line must start with the prefix, the bundle's path and " describes no LV2 plug-in
        // (", with lilv's reason inside the parentheses.
        EXPECT_TRUE (result.standardError.startsWith ("zelpad: " + bundle.getFullPathName() + " describes no LV2 plug-in (")) << result.standardError;
        // The reason has to name the manifest file, showing that lilv's own words reached zelpad's
        // line.
        EXPECT_TRUE (result.standardError.contains ("manifest.ttl:")) << result.standardError;
    }
}

// The parameter is the whole argument list passed to zelpad.
class HelpTest : public ::testing::TestWithParam<juce::StringArray>
{
};

// Help goes to standard output with exit code 0 and nothing on standard error, for both the global
// and the per-command forms.
TEST_P (HelpTest, PrintsUsageAndSucceeds)
{
    const auto result = runZelpad (GetParam());

    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.standardOutput.contains ("Usage")) << result.standardOutput;
    EXPECT_EQ (result.standardError, "");
}

// Names drop the dashes from the joined arguments, so {"info", "--help"} becomes "infohelp" and
// {"render", "-h"} becomes "renderh", which keeps all seven distinct.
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

// Reads the --json description of the built VST3 bundle and checks identity, factory, classes,
// buses, tail, parameters and programs.
TEST (InfoCommandTest, JsonDescribesThePluginAsTheHostSeesIt)
{
    const auto result = runZelpad ({ "info", "--json", "--plugin", zel::test::builtBundle().getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    // On failure, the raw stdout is shown next to the parse check.
    juce::var info;
    ASSERT_TRUE (juce::JSON::parse (result.standardOutput, info).wasOk()) << result.standardOutput;

    EXPECT_EQ (info["name"].toString(), "ZEL PAD");
    EXPECT_EQ (info["vendor"].toString(), "ZEL Audio");
    EXPECT_EQ (info["version"].toString(), "0.1.0");
    EXPECT_EQ (info["factory"]["vendor"].toString(), "ZEL Audio");
    EXPECT_EQ (static_cast<int> (info["factory"]["flags"]), 0x10);

    const auto* classes = info["factory"]["classes"].getArray();
    ASSERT_NE (classes, nullptr);
    // Exactly three factory classes; only the first is checked field by field.
    ASSERT_EQ (classes->size(), 3);
    EXPECT_EQ ((*classes)[0]["classId"].toString(), "ABCDEF019182FAEB566176615A706431");
    EXPECT_EQ ((*classes)[0]["subCategories"].toString(), "Instrument|Synth");
    EXPECT_EQ ((*classes)[0]["sdkVersion"].toString(), "VST 3.7.12");

    // One stereo output bus and no input buses.
    EXPECT_EQ (static_cast<int> (info["buses"]["outputs"][0]["channels"]), 2);
    EXPECT_EQ (info["buses"]["inputs"].size(), 0);
    EXPECT_EQ (static_cast<double> (info["tail"]), 24.0) << "the longest release and the reverb's decay to -120 dB";

    const auto* parameters = info["parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    // Eleven parameters in a fixed order: index 4 is attack and the last, index 10, is Program.
    ASSERT_EQ (parameters->size(), 11);
    EXPECT_EQ ((*parameters)[4]["id"].toString(), "attack");
    EXPECT_EQ ((*parameters)[4]["name"].toString(), "Attack");
    EXPECT_EQ ((*parameters)[4]["defaultText"].toString(), "1.00 s");
    // These are the bounds that the attack rows in badInputs quote as "0.05 to 8 s".
    EXPECT_EQ ((*parameters)[4]["minimumText"].toString(), "50 ms");
    EXPECT_EQ ((*parameters)[4]["maximumText"].toString(), "8.00 s");
    EXPECT_EQ ((*parameters)[10]["name"].toString(), "Program");

    const auto* programs = info["programs"].getArray();
    ASSERT_NE (programs, nullptr);
    // Four programs; their full order is checked in InfoProgramOrderTest.
    EXPECT_EQ (programs->size(), 4);
    EXPECT_EQ ((*programs)[1].toString(), "Dark Choir");
}

// The parameter picks the bundle: true for LV2, false for VST3.
class InfoProgramOrderTest : public ::testing::TestWithParam<bool>
{
};

TEST_P (InfoProgramOrderTest, ListsTheProgramsInThePluginsOrderAndSaysNothingOnStderr)
{
    const auto bundle = GetParam() ? zel::test::builtLv2Bundle() : zel::test::builtBundle();

    const auto result = runZelpad ({ "info", "--json", "--plugin", bundle.getFullPathName() });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    // Loading either format must print nothing on standard error.
    EXPECT_EQ (result.standardError, "");
    juce::var info;
    ASSERT_TRUE (juce::JSON::parse (result.standardOutput, info).wasOk()) << result.standardOutput;
    juce::StringArray programs;
    // Collects the program names in the order the JSON lists them.
    for (const auto& name : *info["programs"].getArray())
        programs.add (name.toString());
    // Both formats must list the same four names in the same order.
    EXPECT_EQ (programs, juce::StringArray ({ "Living Pad", "Dark Choir", "Bright Halo", "Slow Breath" }));
}

// Instance names are "Vst3" and "Lv2".
INSTANTIATE_TEST_SUITE_P (Zelpad, InfoProgramOrderTest, ::testing::Values (false, true), [] (const auto& testInfo) { return testInfo.param ? "Lv2" : "Vst3"; });

// One row of UsageMessageTest: an argument list and a fragment its error message must contain.
struct UsageMessage
{
    const char* name;
    juce::StringArray arguments;
    const char* expected;
};

class UsageMessageTest : public ::testing::TestWithParam<UsageMessage>
{
};

// Only exit code 2 and the fragment are required; the rest of the line is not checked here.
TEST_P (UsageMessageTest, SaysWhatIsWrongInTheCommandsOwnTerms)
{
    const auto result = runZelpad (GetParam().arguments);

    EXPECT_EQ (result.exitCode, 2);
    EXPECT_TRUE (result.standardError.contains (GetParam().expected)) << result.standardError;
}

// Each of these argument lists is still expected to fail as a usage error, and the fragment shows
// the wording for that command, such as the held-note form for screenshot and the four-field form
// for render.
INSTANTIATE_TEST_SUITE_P (Zelpad,
                          UsageMessageTest,
                          ::testing::Values (UsageMessage { "WholeSampleRate", { "render", "--out", "x.wav", "--rate", "48000.5" }, "whole number" },
                                             UsageMessage { "HeldNote", { "screenshot", "--out", "x.png", "--note", "60" }, "a held note is NOTE:VEL:" },
                                             UsageMessage { "RenderNote", { "render", "--out", "x.wav", "--note", "60" }, "NOTE:VEL:ON:OFF" },
                                             UsageMessage { "Formats", { "render", "--out", "x.mp3" }, ".wav, .flac, .ogg, .aiff, .aif, .caf" },
                                             UsageMessage { "HelpOfTheCommand", { "preset", "--program", "x" }, "try zelpad preset --help" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A one-sample, one-channel render checks that the summary uses the singular for counts of 1; the
// same arguments with --quiet must print nothing at all.
TEST (RenderSummaryTest, CountsInCorrectPluralsAndQuietSaysNothing)
{
    const zel::test::ScratchFolder scratch;
    auto arguments = zel::test::renderArguments (scratch.file ("out.wav"));
    arguments.addArray ({ "--channels", "1", "--samples", "1" });

    const auto result = runZelpad (arguments);
    // The second run reuses the first one's arguments with --quiet added, so it writes out.wav
    // again.
    arguments.add ("--quiet");
    const auto quiet = runZelpad (arguments);

    // The summary must read "1 sample" and "1 channel", not the plurals.
    EXPECT_TRUE (result.standardOutput.contains ("(1 sample, 1 channel at 48000 Hz")) << result.standardOutput;
    EXPECT_EQ (result.standardError, "");
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.standardOutput, "");
    EXPECT_EQ (quiet.standardError, "");
}

// The note starts at sample 480 of a 480-sample render, which is the end, so nothing sounds and
// the peak is printed as -inf dBFS.
TEST (RenderSummaryTest, SilenceReadsMinusInfinity)
{
    const zel::test::ScratchFolder scratch;
    auto arguments = zel::test::renderArguments (scratch.file ("silence.wav"));
    arguments.addArray ({ "--samples", "480", "--note", "60:100:480" });

    const auto result = runZelpad (arguments);

    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    // Only the summary is checked; standard error is not required to be empty.
    EXPECT_TRUE (result.standardOutput.contains ("), peak -inf dBFS")) << result.standardOutput;
}

// --version prints the version on standard output; an unknown command is a usage error naming it
// and listing every command.
TEST (ZelpadCommandLineTest, TellsItsVersionAndNamesAnUnknownCommand)
{
    const auto version = runZelpad ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_TRUE (version.standardOutput.startsWith ("zelpad 0.1.0")) << version.standardOutput;

    const auto unknown = runZelpad ({ "frobnicate" });
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (unknown.standardError.contains ("no command \"frobnicate\"; the commands are info, render, screenshot and preset")) << unknown.standardError;
}

// Over 1000 samples, the note at 0 is inside and the one at 1000 starts at the end, so 1 note is
// warned of; of the automation points at 500 and 2000, only 2000 is past the end, so 1 point is
// warned of.
TEST (ZelpadCommandLineTest, WarnsOfNotesAndAutomationPastTheEndOfAFixedLength)
{
    const ScratchFolder scratch;
    // -q silences the summary, but the warnings must still reach standard error.
    const auto result = runZelpad (renderCommand (scratch.file ("short.wav"), { "--samples", "1000", "--note", "60:100:0", "--note", "64:100:1000", "--automate", "volume=500:-6,2000:0", "-q" }));
    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (result.standardError.contains ("warning: 1 note starts at or after the end")) << result.standardError;
    EXPECT_TRUE (result.standardError.contains ("warning: 1 automation point at or after the end")) << result.standardError;

    // Sample 999 is the last one of 1000, so a note there is inside and standard error stays
    // empty.
    const auto inside = runZelpad (renderCommand (scratch.file ("whole.wav"), { "--samples", "1000", "--note", "60:100:999", "-q" }));
    EXPECT_EQ (inside.standardError, "");
}

// The plain-text info output must contain each of these strings; a failing check names the missing
// one.
TEST (InfoCommandTest, TextListsClassesParametersAndPrograms)
{
    const auto result = runZelpad ({ "info", "--plugin", zel::test::builtBundle().getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    for (const auto* expected : { "Audio Module Class", "ABCDEF011234ABCD566176615A706431", "Instrument|Synth", "VST 3.7.12",
                                  "Odd/Even", "-10.0 dB", "Slow Breath", "Tail: 24 s" })
        EXPECT_TRUE (result.standardOutput.contains (expected)) << expected;
}
} // namespace
