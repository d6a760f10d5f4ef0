#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zel::test
{
struct ZelpadResult
{
    int exitCode = -1;
    juce::String standardOutput;
    juce::String standardError;
};

enum class Display
{
    inherited,
    none
};

// Runs the built zelpad with `arguments`, each as it is (an empty one too), and collects what it
// printed on each stream; Display::none runs it without the DISPLAY variable, a `home` with HOME
// naming it, and a `workingFolder` there.
ZelpadResult runZelpad (const juce::StringArray& arguments, Display display = Display::inherited, const juce::File& home = {}, const juce::File& workingFolder = {});

// The arguments that make zelpad render through the built bundle into `output`.
juce::StringArray renderArguments (const juce::File& output);

// Reads a WAV file zelpad wrote; an empty buffer if it cannot be read.
juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate = nullptr);
} // namespace zel::test
