#pragma once

#include <juce_core/juce_core.h>

namespace zel::standalone
{
// What the app was asked to do by its arguments.
struct CommandLine
{
    enum class Action
    {
        run,
        printHelp,
        printVersion,
        usageError
    };

    Action action = Action::run;
    juce::String problem; // for a usage error: one line, without the program's name
    bool verbose = false; // ALSA's and JACK's own messages let through
};

// The arguments after the program's name, read in order: the first option that decides wins,
// as with getopt.
CommandLine parseCommandLine (const juce::StringArray& arguments);

juce::String helpText();
juce::String versionText();
} // namespace zel::standalone
