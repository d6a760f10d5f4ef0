#pragma once

#include <juce_core/juce_core.h>

namespace zel::cli
{
// Exit statuses of zelpad.
constexpr int exitFailure = 1; // the work itself failed (loading, reading, writing)
constexpr int exitUsage = 2;   // the arguments are invalid

// The commands; each takes the arguments after its name and returns the exit status.
int runInfo (const juce::StringArray& arguments);
int runRender (const juce::StringArray& arguments);
int runScreenshot (const juce::StringArray& arguments);

// Prints "zelpad: <message>" as a single line on stderr and returns `exitStatus`.
int reportError (const juce::String& message, int exitStatus);
} // namespace zel::cli
