#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace zel::cli
{
// An option a command accepts: "--name value" (or "--name=value") when it takes a value,
// plain "--name" otherwise; only repeatable options may be given more than once.
struct OptionRule
{
    juce::String name;
    bool takesValue = true;
    bool repeatable = false;
};

// A command's parsed options. Anything not in the command's list is an error.
class CommandLine
{
public:
    static juce::Result parse (const juce::StringArray& arguments, const std::vector<OptionRule>& rules, CommandLine& result);

    bool has (const juce::String& name) const;
    juce::String get (const juce::String& name, const juce::String& fallback = {}) const;
    juce::StringArray getAll (const juce::String& name) const;

    // Reads an option's value as a whole number or a number within [minimum, maximum].
    juce::Result getInteger (const juce::String& name, juce::int64 minimum, juce::int64 maximum, juce::int64& value) const;
    juce::Result getNumber (const juce::String& name, double minimum, double maximum, double& value) const;

private:
    std::map<juce::String, juce::StringArray> values;
};
} // namespace zel::cli
