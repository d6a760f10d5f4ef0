#pragma once

#include <CLI/CLI.hpp>
#include <juce_core/juce_core.h>

#include <functional>

namespace zel::cli
{
// Exit statuses of zelpad; a signal that ends a render gives 128 + its number.
constexpr int exitFailure = 1; // the work itself failed (loading, reading, writing)
constexpr int exitUsage = 2; // the arguments are invalid

// Each adds its subcommand with its options, checked as they are parsed, and returns the work
// to run once the whole command line was accepted.
using Command = std::function<int()>;
Command addInfoCommand (CLI::App& zelpad);
Command addRenderCommand (CLI::App& zelpad);
Command addScreenshotCommand (CLI::App& zelpad);
Command addPresetCommand (CLI::App& zelpad);

// Prints "zelpad: <message>" as a single line on stderr and returns `exitStatus`.
int reportError (const juce::String& message, int exitStatus);

// A usage error found after parsing, in the same style as the parser's own.
int reportUsageError (const juce::String& command, const juce::String& message);
} // namespace zel::cli
