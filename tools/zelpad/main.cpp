#include "tools/zelpad/Commands.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace zel::cli
{
int reportError (const juce::String& message, int exitStatus)
{
    std::cerr << "zelpad: " << message.replaceCharacters ("\r\n", "  ") << std::endl;
    return exitStatus;
}
} // namespace zel::cli

namespace
{
const char* const usage = R"(zelpad: the command-line host of ZEL PAD, the additive evolving pad by ZEL Audio.
It loads the plug-in's VST3 bundle like any VST3 host.

Usage:
  zelpad info [--plugin P] [--json]            describe the plug-in as a host sees it
  zelpad render --out F.wav [options]          render notes, a MIDI file or the demo phrase
  zelpad screenshot --out F.png [options]      save a picture of the plug-in's editor
  zelpad <command> --help                      the options of a command

The plug-in is ~/.vst3/ZEL PAD.vst3 unless --plugin names another bundle.
Exit status: 0 on success, 1 when the work fails, 2 for invalid arguments; every error is
one line on stderr.
)";
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    if (arguments.isEmpty())
        return zel::cli::reportError ("no command given (try zelpad --help)", zel::cli::exitUsage);

    const auto command = arguments[0];
    arguments.remove (0);

    if (command == "--help" || command == "-h" || command == "help")
    {
        std::cout << usage;
        return 0;
    }

    const juce::ScopedJuceInitialiser_GUI juceLifetime;

    if (command == "info")
        return zel::cli::runInfo (arguments);
    if (command == "render")
        return zel::cli::runRender (arguments);
    if (command == "screenshot")
        return zel::cli::runScreenshot (arguments);

    return zel::cli::reportError ("unknown command '" + command + "' (try zelpad --help)", zel::cli::exitUsage);
}
