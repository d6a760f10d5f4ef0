#pragma once

#include "tools/host/ParameterSetting.h"

#include <CLI/CLI.hpp>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zel::cli
{
// A CLI11 check that runs one of zelpad's own parsers and reports its message.
CLI::Validator checkedBy (const std::string& name, std::function<juce::Result (const juce::String&)> check);

// A whole number within [minimum, maximum]: "48000.5" is refused rather than cut short.
CLI::Validator wholeNumber (juce::int64 minimum, juce::int64 maximum);

// An option that may be given many times, one value each time.
CLI::Option* addRepeatable (CLI::App& command, const std::string& name, std::vector<std::string>& values, const std::string& description);

// The options that pick the plug-in and set it up, shared by render, screenshot and preset.
struct PluginSetup
{
    std::string plugin;
    CLI::Option* programOption = nullptr;
    int program = 0;
    std::vector<std::string> parameters;

    void addTo (CLI::App& command);
    juce::File bundle() const;

    // Selects the program, then sets each parameter, as a host would. Returns 0, or reports
    // the failure and returns its exit status: a value the plug-in refuses is a usage error
    // of `command`.
    int apply (juce::AudioPluginInstance& instance, const juce::String& command) const;
};

// Names relative to the working directory, as a shell user means them.
juce::File resolvePath (const std::string& path);
} // namespace zel::cli
