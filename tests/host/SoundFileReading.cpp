/*
 * Reads an audio file with libsndfile into a JUCE buffer, and asks the sox tools for their report
 * and warnings on it. The file is read interleaved, then split into channels. Each sox tool runs
 * through a shell that appends its stderr to one temporary file, so the warnings of both runs can
 * be filtered together afterwards.
 */
#include "tests/host/SoundFileReading.h"

#include <sndfile.h>

#include <vector>

namespace zel::test
{
bool readSoundFile (const juce::File& file, SoundFile& sound)
{
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
        return false;

    sound.sampleRate = info.samplerate;
    sound.numChannels = info.channels;
    sound.numFrames = info.frames;
    sound.format = info.format;

    // One float per channel of each frame, as libsndfile delivers them interleaved.
    std::vector<float> interleaved (static_cast<size_t> (info.frames * info.channels));
    const auto read = sf_readf_float (handle, interleaved.data(), info.frames);
    sf_close (handle);

    // Sized to the frames actually read, so a short read leaves a shorter buffer and a false
    // result.
    sound.audio.setSize (info.channels, static_cast<int> (read));
    for (int channel = 0; channel < info.channels; ++channel)
        for (int i = 0; i < static_cast<int> (read); ++i)
            sound.audio.setSample (channel, i, interleaved[static_cast<size_t> (i * info.channels + channel)]);
    return read == info.frames;
}

juce::String soxiReport (const juce::File& file, juce::String& warnings)
{
    const juce::TemporaryFile errors (".txt");
    const auto run = [&] (const juce::StringArray& command) {
        // The shell takes the error file as $1, shifts it off and execs the command with stderr
        // appended there, leaving stdout for the pipe read below.
        juce::StringArray shell { "/bin/sh", "-c", "err=$1; shift; exec \"$@\" 2>>\"$err\"", "sh", errors.getFile().getFullPathName() };
        shell.addArray (command);
        juce::ChildProcess process;
        if (! process.start (shell, juce::ChildProcess::wantStdOut))
            return juce::String ("cannot run ") + command[0];
        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return output;
    };

    const auto report = run ({ "soxi", file.getFullPathName() });
    // Its output is dropped; it runs only so that reading the whole file leaves its warnings in
    // the error file.
    run ({ "sox", file.getFullPathName(), "-n", "stat" });
    // sox stat's own report goes to stderr too; only its warnings matter here.
    juce::StringArray lines;
    lines.addLines (errors.getFile().loadFileAsString());
    juce::StringArray found;
    for (const auto& line : lines)
        if (line.containsIgnoreCase ("WARN") || line.containsIgnoreCase ("FAIL"))
            found.add (line);
    warnings = found.joinIntoString ("\n");
    return report;
}
} // namespace zel::test
