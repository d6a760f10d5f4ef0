#pragma once

#include "tools/host/ParameterSetting.h"

#include <CLI/CLI.hpp>
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <string>
#include <vector>

namespace zel::cli
{
// An option read once, as the command line is parsed, into `value`: `read (text, value)` returns
// a juce::Result, and what it refuses is a usage error naming the option. `typeName` stands for
// the value in the help.
template <typename T, typename Read>
CLI::Option* addOption (CLI::App& command, const std::string& name, T& value, Read read, const std::string& typeName, const std::string& description)
{
    return command.add_option (name, description)->type_name (typeName)->each ([&value, read] (const std::string& text) {
        // With its length, the text keeps its bytes as they are, UTF-8 or not, for `read` to judge.
        if (const auto result = read (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())), value); result.failed())
            throw CLI::ValidationError (result.getErrorMessage().toStdString());
    });
}

// The same for an option that may be left out.
template <typename T, typename Read>
CLI::Option* addOptional (CLI::App& command, const std::string& name, std::optional<T>& value, Read read, const std::string& typeName, const std::string& description)
{
    return addOption (
        command, name, value, [read] (const juce::String& text, std::optional<T>& given) { return read (text, given.emplace()); }, typeName, description);
}

// An option that may be given many times, one value each time: `add (text, list)` reads each in
// turn and adds what it read to `list`.
template <typename List, typename Add>
CLI::Option* addRepeatable (CLI::App& command, const std::string& name, List& list, Add add, const std::string& typeName, const std::string& description)
{
    return addOption (command, name, list, add, typeName, description)->allow_extra_args (false)->multi_option_policy (CLI::MultiOptionPolicy::TakeAll);
}

// Adds what `read (text, value)` reads of each value to a list.
template <typename T, typename Read>
auto appending (Read read)
{
    return [read] (const juce::String& text, std::vector<T>& list) {
        T value {};
        const auto result = read (text, value);
        if (result.wasOk())
            list.push_back (value);
        return result;
    };
}

// Reads a whole number within [minimum, maximum]: "48000.5" is refused rather than cut short.
struct WholeNumber
{
    juce::int64 minimum;
    juce::int64 maximum;

    juce::Result operator() (const juce::String& text, int& value) const;
    juce::Result operator() (const juce::String& text, juce::int64& value) const;
    std::string typeName() const;
};

// Reads a decimal number ("1.5", "2e-3"): NaN, infinities, words and empty text are refused.
juce::Result readDecimalNumber (const juce::String& text, double& value);

// The same within [minimum, maximum].
struct DecimalNumber
{
    double minimum;
    double maximum;

    juce::Result operator() (const juce::String& text, double& value) const;
    std::string typeName() const;
};

// Reads a path relative to the working directory, as a shell user means it.
juce::Result readPath (const juce::String& text, juce::File& file);

// A state to restore: a path, or else the name of one of the user's own presets
// (~/.vst3/presets/ZEL Audio/ZEL PAD/NAME.vstpreset).
struct StateSource
{
    juce::String given;

    // The file to read: the file `given` names from the working directory when there is one (a
    // folder is none), else the preset of that name; a path no preset could have stays a path,
    // for the reader to say what is wrong with it. Fails with one line when neither a file nor a
    // preset has the name; when both have it, says on stderr that it takes the file.
    juce::Result find (juce::File& file) const;
};

juce::Result readStateSource (const juce::String& text, StateSource& source);

// --plugin, the bundle to load.
void addPluginOption (CLI::App& command, juce::File& bundle);

// The options that pick the plug-in and set it up, shared by render, screenshot and preset.
struct PluginSetup
{
    juce::File bundle;
    std::optional<int> program;
    std::vector<host::ParameterSetting> parameters;

    void addTo (CLI::App& command);

    // Selects the program, then sets each parameter, as a host would. Returns 0, or reports
    // the failure and returns its exit status: a value the plug-in refuses is a usage error
    // of `command`.
    int apply (juce::AudioPluginInstance& instance, const juce::String& command) const;
};
} // namespace zel::cli
