#pragma once

#include <CLI/CLI.hpp>
#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zel::cli
{
// Exit statuses of zelpad; a signal that ends a render gives 128 + its number.
constexpr int exitFailure = 1; // the work itself failed (loading, reading, writing)
constexpr int exitUsage = 2; // the arguments are invalid

// The work of each command, by name, to run once the whole command line was accepted.
using Commands = std::map<std::string, std::function<int()>>;

// How every command joins zelpad: a fresh Options declares the command's options (addTo), which
// are read into it as the command line is parsed, and `run` does the work with them.
template <typename Options>
void addCommand (CLI::App& zelpad, Commands& commands, const std::string& name, const std::string& description, const std::string& help, int (*run) (const Options&))
{
    auto* command = zelpad.add_subcommand (name, description);
    command->footer (help);
    const auto options = std::make_shared<Options>();
    options->addTo (*command);
    commands[name] = [options, run] { return run (*options); };
}

void addInfoCommand (CLI::App& zelpad, Commands& commands);
void addRenderCommand (CLI::App& zelpad, Commands& commands);
void addScreenshotCommand (CLI::App& zelpad, Commands& commands);
void addPresetCommand (CLI::App& zelpad, Commands& commands);

// Prints "zelpad: <message>" as a single line on stderr and returns `exitStatus`.
int reportError (const juce::String& message, int exitStatus);

// A usage error found after parsing, in the same style as the parser's own.
int reportUsageError (const juce::String& command, const juce::String& message);
} // namespace zel::cli
