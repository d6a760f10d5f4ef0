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
    std::cerr << "zelpad: " << message.replaceCharacters ("\r\n", "  ") << std::endl;
    return exitStatus;
}

int reportUsageError (const juce::String& command, const juce::String& message)
{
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
std::optional<std::string> unknownCommand (const CLI::App& zelpad, int argc, char* argv[])
{
    if (argc < 2 || argv[1][0] == '-')
        return std::nullopt;
    for (const auto* command : zelpad.get_subcommands ([] (const CLI::App*) { return true; }))
        if (command->get_name() == argv[1])
            return std::nullopt;
    return std::string (argv[1]);
}
} // namespace

int main (int argc, char* argv[])
{
    zel::host::makeStandardStreamsValid();

    CLI::App zelpad (description, "zelpad");
    zelpad.footer (footer);
    zelpad.require_subcommand (1);
    zelpad.fallthrough (false);
    zelpad.set_version_flag ("--version", "zelpad " ZELPAD_VERSION ", the command-line host of ZEL PAD by ZEL Audio");

    const auto info = zel::cli::addInfoCommand (zelpad);
    const auto render = zel::cli::addRenderCommand (zelpad);
    const auto screenshot = zel::cli::addScreenshotCommand (zelpad);
    const auto preset = zel::cli::addPresetCommand (zelpad);

    if (const auto unknown = unknownCommand (zelpad, argc, argv))
        return zel::cli::reportUsageError ({}, "no command \"" + juce::String (*unknown) + "\"; the commands are info, render, screenshot and preset");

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
        return zel::cli::reportUsageError (chosen.empty() ? juce::String() : juce::String (chosen.front()->get_name()), error.what());
    }

    const auto* chosen = zelpad.get_subcommands().front();
    // Without a display this fails quietly; the screenshot command says so itself.
    if (chosen->get_name() == "screenshot")
        zel::host::prepareXServerForWindows();

    zel::host::installInterruptCleanup();
    const juce::ScopedJuceInitialiser_GUI juceLifetime;
    const std::map<std::string, const zel::cli::Command*> commands {
        { "info", &info },
        { "render", &render },
        { "screenshot", &screenshot },
        { "preset", &preset },
    };
    return (*commands.at (chosen->get_name()))();
}
