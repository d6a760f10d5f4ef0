/*
 * Turns the argument list into one action and builds the help and version texts the app prints.
 * parseCommandLine scans left to right and returns at the first argument that decides the action,
 * so later arguments are never read; only --verbose lets the scan go on.
 */
#include "standalone/CommandLine.h"

namespace zel::standalone
{
CommandLine parseCommandLine (const juce::StringArray& arguments)
{
    CommandLine commandLine;
    // Example: "--verbose --help" gives printHelp with verbose false, because the early return
    // builds a fresh CommandLine rather than the one being filled.
    for (const auto& argument : arguments)
    {
        if (argument == "--help" || argument == "-h")
            return { CommandLine::Action::printHelp, {} };
        if (argument == "--version")
            return { CommandLine::Action::printVersion, {} };
        if (argument == "--verbose")
        {
            commandLine.verbose = true;
            continue;
        }
        // Every other argument is an error, so the app takes no operands: one starting with '-' is
        // reported as an unknown option, anything else as unexpected.
        if (argument.startsWithChar ('-'))
            return { CommandLine::Action::usageError, "unknown option '" + argument + "' (try --help)" };
        return { CommandLine::Action::usageError, "unexpected argument '" + argument + "' (try --help)" };
    }
    // Reached with no arguments or only --verbose flags, which both mean run.
    return commandLine;
}

juce::String helpText()
{
    // The exit statuses listed here match the codes the app sets for a missing display and for a
    // usage error.
    return "Usage: zelpad-standalone [OPTION]...\n"
           "\n"
           "ZEL PAD, the polyphonic additive pad synthesiser, as an app of its own: a window with\n"
           "the instrument's controls and an on-screen keyboard, playing through ALSA or JACK.\n"
           "Notes come from the enabled MIDI inputs and the on-screen keyboard.\n"
           "\n"
           "It needs an X display (DISPLAY), follows the desktop's scale (Xft.dpi) and opens\n"
           "wholly on the screen, at a smaller zoom or scale where the screen needs it.\n"
           "Options > Audio/MIDI Settings chooses the audio device and the MIDI inputs. They and\n"
           "the sound are saved in ~/.config/ZEL PAD.settings when the app quits (its window\n"
           "closed, Ctrl+C, SIGTERM or SIGHUP) and come back on the next start.\n"
           "\n"
           "Options:\n"
           "  -h, --help     print this help and exit\n"
           "      --version  print the version and exit\n"
           "      --verbose  let the sound libraries, ALSA and JACK, print their own messages on\n"
           "                 standard error (that no JACK server runs, for one); without it the\n"
           "                 app prints only its own lines\n"
           "\n"
           "Exit status: 0 on success, 1 with no X display, 2 on a usage error.\n";
}

juce::String versionText()
{
    // Two string literals cannot be joined with +, so the first is wrapped in juce::String.
    return juce::String ("zelpad-standalone ") + JucePlugin_VersionString + ", the standalone app of ZEL PAD by ZEL Audio\n";
}
} // namespace zel::standalone
