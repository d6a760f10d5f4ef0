/*
 * Entry point of the command-line host. It builds the CLI11 app, registers the four commands (each
 * also storing its runner in Commands), and rejects an unknown first word with the list of
 * commands before CLI11 parses. Help and version exit with 0 and parse errors with the usage
 * status. After a successful parse it prepares the X server for the screenshot command only,
 * installs interrupt cleanup, starts JUCE's GUI support and runs the chosen command. reportError
 * and reportUsageError keep every error to one prefixed line on stderr.
 */
#include "tools/zelpad/Commands.h"

#include "tools/host/InterruptCleanup.h"
#include "tools/host/StandardStreams.h"
#include "tools/host/XServerPreparation.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <optional>
#include <string>

namespace zel::cli
{
int reportError (const juce::String& message, int exitStatus)
{
    // Each CR and each LF becomes a space, so a message of several lines still prints as one.
    std::cerr << "zelpad: " << message.replaceCharacters ("\r\n", "  ") << std::endl;
    return exitStatus;
}

int reportUsageError (const juce::String& command, const juce::String& message)
{
    // With command "render" and message "bad" this prints "zelpad: bad (try zelpad render
    // --help)"; with no command it prints "(try zelpad --help)".
    return reportError (message + " (try zelpad " + (command.isEmpty() ? juce::String() : command + " ") + "--help)", exitUsage);
}
} // namespace zel::cli

namespace
{
const char* const description = R"(zelpad: the command-line host of ZEL PAD, the additive evolving pad by ZEL Audio.
It loads the plug-in's VST3 bundle like any VST3 host (~/.vst3/ZEL PAD.vst3 unless --plugin
names another bundle).)";

const char* const footer = R"(
`zelpad <command> --help` lists a command's options.
Exit status: 0 on success, 1 when the work fails, 2 for invalid arguments, 129, 130 or 143
when SIGHUP, SIGINT or SIGTERM ended a render (its output left as it was). Every error is
one line on stderr.)";

// The first word when it is not an option, and no command's name.
std::optional<std::string> unknownCommand (const zel::cli::Commands& commands, int argc, char* argv[])
{
    // No first word, or one starting with '-', is left to CLI11, and so is a known command name.
    if (argc < 2 || argv[1][0] == '-' || commands.count (argv[1]) > 0)
        return std::nullopt;
    return std::string (argv[1]);
}

// "info, render, screenshot and preset", in the order of the help.
juce::String commandNames (const CLI::App& zelpad)
{
    const auto commands = zelpad.get_subcommands ([] (const CLI::App*) { return true; });
    juce::String names;
    // The separator goes before each name after the first: ", " normally and " and " before the
    // last, so four names give "info, render, screenshot and preset".
    for (size_t i = 0; i < commands.size(); ++i)
    {
        if (i > 0)
            names << (i + 1 < commands.size() ? ", " : " and ");
        names << commands[i]->get_name();
    }
    return names;
}
} // namespace

int main (int argc, char* argv[])
{
    zel::host::makeStandardStreamsValid();

    CLI::App zelpad (description, "zelpad");
    zelpad.footer (footer);
    // Exactly one command must be given.
    zelpad.require_subcommand (1);
    zelpad.fallthrough (false);
    zelpad.set_version_flag ("--version", "zelpad " ZELPAD_VERSION ", the command-line host of ZEL PAD by ZEL Audio");

    zel::cli::Commands commands;
    zel::cli::addInfoCommand (zelpad, commands);
    zel::cli::addRenderCommand (zelpad, commands);
    zel::cli::addScreenshotCommand (zelpad, commands);
    zel::cli::addPresetCommand (zelpad, commands);

    // This runs before parse, so an unknown word gets the list of commands rather than CLI11's own
    // message.
    if (const auto unknown = unknownCommand (commands, argc, argv))
        return zel::cli::reportUsageError ({}, "no command \"" + juce::String (*unknown) + "\"; the commands are " + commandNames (zelpad));

    try
    {
        zelpad.parse (argc, argv);
    }
    catch (const CLI::CallForHelp&)
    {
        std::cout << zelpad.help();
        return 0;
    }
    catch (const CLI::CallForVersion&)
    {
        std::cout << zelpad.version() << std::endl;
        return 0;
    }
    catch (const CLI::ParseError& error)
    {
        const auto chosen = zelpad.get_subcommands();
        // The command's name goes into the hint only when parsing reached a subcommand before
        // failing.
        return zel::cli::reportUsageError (chosen.empty() ? juce::String() : juce::String (chosen.front()->get_name()), error.what());
    }

    // After a successful parse, require_subcommand (1) guarantees that this list has an entry.
    const auto* chosen = zelpad.get_subcommands().front();
    // Without a display this fails quietly; the screenshot command says so itself.
    if (chosen->get_name() == "screenshot")
        zel::host::prepareXServerForWindows();

    zel::host::installInterruptCleanup();
    // JUCE's GUI support stays initialised for the whole run of the command and is shut down when
    // main returns.
    const juce::ScopedJuceInitialiser_GUI juceLifetime;
    return commands.at (chosen->get_name())();
}
