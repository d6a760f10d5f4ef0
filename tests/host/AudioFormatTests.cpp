/*
 * Renders a test chord through the zelpad command-line host into files of each supported container
 * and bit depth, then reads each one back with libsndfile and with sox. The file's format, rate,
 * channel count and frame count must be as expected. Its audio must match a render of the same
 * chord through the same plugin in this process, within one step of its integer format, exactly
 * for float, or by level for Ogg Vorbis. Separate tests check which format a WAV name chooses and
 * that the size estimate covers every sample.
 */
#include "tests/host/HostedPlugin.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/SoundFileReading.h"
#include "tests/host/ZelpadRunner.h"
#include "tools/host/AudioFileFormat.h"

#include <gtest/gtest.h>

#include <sndfile.h>

namespace
{
using zel::test::ScratchFolder;

constexpr double chordSeconds = 1.5;
// 1.5 s at the 48 kHz render rate is 72000 frames.
constexpr int chordSamples = 72000;

juce::StringArray chordArguments()
{
    juce::StringArray arguments;
    for (const auto& note : zel::test::testChord())
        arguments.addArray ({ "--note", juce::String (note.note) + ":" + juce::String (note.velocity) + ":" + juce::String (note.onSample) + ":" + juce::String (note.offSample) });
    arguments.addArray ({ "--seconds", juce::String (chordSeconds) });
    return arguments;
}

// The same chord rendered in this process through the same bundle: what every file must hold.
const juce::AudioBuffer<float>& referenceChord()
{
    // Rendered once per process and shared by every format case; if the built plugin does not
    // load, the buffer is empty and the sample-count ASSERT below fails.
    static const auto reference = [] {
        const auto instance = zel::test::loadBuiltPlugin();
        return instance != nullptr ? zel::test::renderNotes (*instance, zel::test::testChord(), chordSeconds) : juce::AudioBuffer<float>();
    }();
    return reference;
}

// Iterates over a's channels and samples; the caller first checks both buffers hold chordSamples
// frames.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto largest = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}

struct FormatCase
{
    const char* name;
    const char* fileName;
    std::vector<const char*> extra;
    int sndfileFormat;
    // Largest difference allowed from the float render: a step of the integer format (libsndfile
    // scales by 2^(bits-1) - 1 to write and by 2^(bits-1) to read),
    // zero for float, negative for a lossy codec compared by level only.
    float tolerance;
};

// 1/32768 is one step of a 16-bit format on read and 1/8388608 one step of a 24-bit format; 2e-7
// for 32-bit reflects float precision, not the integer step.
const FormatCase formatCases[] {
    { "FloatWav", "out.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0f },
    // Integer WAV keeps libsndfile's extensible format chunk, which sox reads without a word.
    { "Wav16", "out.wav", { "--bits", "16" }, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 1.0f / 32768.0f },
    { "Wav24", "out.WAV", { "--bits", "24" }, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 1.0f / 8388608.0f },
    { "Wav32", "out.wav", { "--bits", "32" }, SF_FORMAT_WAVEX | SF_FORMAT_PCM_32, 2.0e-7f },
    { "Flac24", "out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1.0f / 8388608.0f },
    { "Flac16", "out.flac", { "--bits", "16" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.0f / 32768.0f },
    { "Aiff24", "out.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1.0f / 8388608.0f },
    { "Aif16", "out.aif", { "--bits", "16" }, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1.0f / 32768.0f },
    { "Caf24", "out.caf", {}, SF_FORMAT_CAF | SF_FORMAT_PCM_24, 1.0f / 8388608.0f },
    { "OggVorbis", "out.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS, -1.0f },
};

class AudioFormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (AudioFormatTest, HoldsTheRenderAndReadsBackCleanlyInLibsndfileAndSox)
{
    const ScratchFolder scratch;
    const auto& format = GetParam();
    const auto output = scratch.file (format.fileName);
    auto arguments = zel::test::renderArguments (output);
    arguments.addArray (chordArguments());
    for (const auto* argument : format.extra)
        arguments.add (argument);

    const auto result = zel::test::runZelpad (arguments);
    // Prints zelpad's standard error when the render fails, so the failing argument is visible.
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    zel::test::SoundFile sound;
    ASSERT_TRUE (zel::test::readSoundFile (output, sound));
    // Compares the full libsndfile format word, container and sample encoding, with what the case
    // expects.
    EXPECT_EQ (sound.format, format.sndfileFormat);
    EXPECT_EQ (sound.sampleRate, 48000);
    EXPECT_EQ (sound.numChannels, 2);
    EXPECT_EQ (sound.numFrames, chordSamples);

    const auto& reference = referenceChord();
    ASSERT_EQ (reference.getNumSamples(), chordSamples);
    // A negative tolerance switches to comparing channel 0's RMS in dB, within 0.5 dB, since a
    // lossy codec does not keep samples.
    if (format.tolerance >= 0.0f)
        EXPECT_LE (largestDifference (sound.audio, reference), format.tolerance);
    else
        EXPECT_NEAR (juce::Decibels::gainToDecibels (sound.audio.getRMSLevel (0, 0, chordSamples)),
                     juce::Decibels::gainToDecibels (reference.getRMSLevel (0, 0, chordSamples)), 0.5);

    juce::String warnings;
    const auto report = zel::test::soxiReport (output, warnings);
    // Any warning from soxi fails the case, even when its report looks right.
    EXPECT_EQ (warnings, "");
    EXPECT_TRUE (report.contains ("Sample Rate    : 48000")) << report;
    EXPECT_TRUE (report.contains ("Channels       : 2")) << report;
    EXPECT_TRUE (report.contains ("= 72000 samples")) << report;
}

INSTANTIATE_TEST_SUITE_P (Zelpad, AudioFormatTest, ::testing::ValuesIn (formatCases), [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The format zelpad writes for an output's name and --bits.
zel::host::AudioFileFormat formatFor (const juce::String& fileName, std::optional<int> bits)
{
    zel::host::AudioContainer container;
    zel::host::AudioFileFormat format;
    // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that yields a
    // value; on failure the default-constructed format is returned.
    EXPECT_TRUE (zel::host::chooseAudioContainer (fileName, container).wasOk()) << fileName;
    EXPECT_TRUE (zel::host::chooseAudioFileFormat (container, bits, format).wasOk()) << fileName;
    return format;
}

TEST (AudioFormatTest, WavIsWrittenAsRf64ThatFallsBackToRiffBelowFourGibibytes)
{
    // With no --bits, a WAV name asks for RF64 float.
    EXPECT_EQ (formatFor ("long.wav", std::nullopt).sndfileFormat, SF_FORMAT_RF64 | SF_FORMAT_FLOAT);

    // With the switch on, libsndfile writes RF64 once the data passes what RIFF's 32-bit sizes
    // hold; a short file through zelpad is plain RIFF.
    const ScratchFolder scratch;
    const auto output = scratch.file ("short.wav");
    auto arguments = zel::test::renderArguments (output);
    // 100 samples are far below RIFF's 32-bit size limit, so the file on disk must begin with the
    // RIFF tag.
    arguments.addArray ({ "--samples", "100", "--note", "60:100" });
    ASSERT_EQ (zel::test::runZelpad (arguments).exitCode, 0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (output.loadFileAsData (bytes));
    EXPECT_EQ (juce::String (static_cast<const char*> (bytes.getData()), 4), "RIFF");
}

TEST (AudioFormatTest, TheSizeEstimateCoversEverySampleOfTheFormat)
{
    // 1000000 frames of two channels take 4000000 bytes at 16 bits and 8000000 as 32-bit float, so
    // each estimate must be at least that.
    EXPECT_GE (zel::host::estimateFileSize (formatFor ("x.flac", 16), 1000000, 2), juce::uint64 { 4000000 });
    EXPECT_GE (zel::host::estimateFileSize (formatFor ("x.wav", std::nullopt), 1000000, 2), juce::uint64 { 8000000 });
}
} // namespace
