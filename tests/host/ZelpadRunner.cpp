/*
 * Runs the built zelpad as a child process through /bin/sh and reads back what it printed and the
 * WAV it rendered. runZelpad builds one shell command in which env drops DISPLAY, changes folder
 * and sets HOME before starting the executable, with every word single-quoted and stderr
 * redirected to a temporary file, while stdout comes back through ChildProcess's pipe.
 * renderArguments gives the argument list for a render, and readWav decodes the file that render
 * writes into a float buffer.
 */
#include "tests/host/ZelpadRunner.h"

#include "tests/host/BuiltArtefacts.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zel::test
{
namespace
{
// Five minutes; a run still going after this leaves exitCode at -1.
constexpr int timeoutMs = 300000;

// For the shell, as it is: ChildProcess would drop an empty argument.
juce::String quoted (const juce::String& argument)
{
    // Closes the quote, writes an escaped quote and reopens, so it's becomes 'it'\''s'; an empty
    // argument becomes '' and is still one word to the shell.
    return "'" + argument.replace ("'", "'\\''") + "'";
}
} // namespace

ZelpadResult runZelpad (const juce::StringArray& arguments, Display display, const juce::File& home, const juce::File& workingFolder)
{
    // ChildProcess merges or drops stderr; a shell sends it to a file of its own instead.
    const juce::TemporaryFile errorFile (".txt");
    // exec puts env in the shell's place and env starts the program in its own, so the exit code
    // read back is the program's.
    juce::String script ("exec env");
    if (display == Display::none)
        script << " -u DISPLAY";
    // env takes its options before the variables it sets.
    if (workingFolder != juce::File())
        script << " --chdir " << quoted (workingFolder.getFullPathName());
    if (home != juce::File())
        script << " " << quoted ("HOME=" + home.getFullPathName());
    script << " " << quoted (zelpadExecutable().getFullPathName());
    for (const auto& argument : arguments)
        script << " " << quoted (argument);
    // Placed after the arguments, so the redirection applies to the exec'd command and not to one
    // of its words.
    script << " 2>" << quoted (errorFile.getFile().getFullPathName());

    ZelpadResult result;
    juce::ChildProcess process;
    if (! process.start (juce::StringArray { "/bin/sh", "-c", script }, juce::ChildProcess::wantStdOut))
        return result;

    // Reads until the output closes; when start fails, or the wait times out, exitCode stays -1.
    result.standardOutput = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (timeoutMs))
        result.exitCode = static_cast<int> (process.getExitCode());
    result.standardError = errorFile.getFile().loadFileAsString();
    return result;
}

juce::StringArray renderArguments (const juce::File& output)
{
    return { "render", "--plugin", builtBundle().getFullPathName(), "--out", output.getFullPathName() };
}

juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate)
{
    if (! file.existsAsFile())
        return {};

    juce::WavAudioFormat format;
    // The reader takes ownership of the stream through the true argument, hence release; a null
    // reader means the file could not be parsed as WAV.
    const std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};

    // Sized from the file's header; lengthInSamples is 64-bit and is narrowed to int here.
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    // Both channel flags true, so a stereo file fills both channels from sample 0.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return buffer;
}
} // namespace zel::test
