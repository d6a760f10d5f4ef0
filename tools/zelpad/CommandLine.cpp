/*
 * Parses a command's arguments against a list of option rules into a map from each option name to
 * every value given, then reads values back as text, lists or range-checked numbers. parse must
 * run first; it clears earlier results and stops at the first problem, leaving the options parsed
 * so far in place. Options without a value are stored as an empty string, so has and get treat
 * them like the others.
 */
#include "tools/zelpad/CommandLine.h"

#include <cmath>
#include <cstdlib>

namespace zel::cli
{
namespace
{
const OptionRule* findRule (const std::vector<OptionRule>& rules, const juce::String& name)
{
    for (const auto& rule : rules)
        if (rule.name == name)
            return &rule;
    return nullptr;
}
} // namespace

juce::Result CommandLine::parse (const juce::StringArray& arguments, const std::vector<OptionRule>& rules, CommandLine& result)
{
    result.values.clear();

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (! argument.startsWith ("--"))
            return juce::Result::fail ("unexpected argument '" + argument + "'");

        const auto name = argument.substring (2).upToFirstOccurrenceOf ("=", false, false);
        const auto* rule = findRule (rules, name);
        if (rule == nullptr)
            return juce::Result::fail ("unknown option --" + name);

        // Checked before the value is read, so a repeated option that is not repeatable fails even
        // when its value is missing.
        if (result.has (name) && ! rule->repeatable)
            return juce::Result::fail ("option --" + name + " given more than once");

        juce::String value;
        if (argument.containsChar ('='))
        {
            if (! rule->takesValue)
                return juce::Result::fail ("option --" + name + " takes no value");
            // Everything after the first '=' is the value, so "--out=a=b" gives "a=b".
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        }
        else if (rule->takesValue)
        {
            if (i + 1 >= arguments.size())
                return juce::Result::fail ("option --" + name + " needs a value");
            // The next argument is taken whole even when it begins with "--", so "--out --x" sets
            // out to "--x".
            value = arguments[++i];
        }

        result.values[name].add (value);
    }

    return juce::Result::ok();
}

bool CommandLine::has (const juce::String& name) const
{
    return values.count (name) > 0;
}

juce::String CommandLine::get (const juce::String& name, const juce::String& fallback) const
{
    const auto found = values.find (name);
    // The first value given; getAll returns every one in order.
    return found != values.end() ? found->second[0] : fallback;
}

juce::StringArray CommandLine::getAll (const juce::String& name) const
{
    const auto found = values.find (name);
    return found != values.end() ? found->second : juce::StringArray();
}

juce::Result CommandLine::getInteger (const juce::String& name, juce::int64 minimum, juce::int64 maximum, juce::int64& value) const
{
    const auto text = get (name).trim();
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
    // Eighteen digits stay below 2^63 (about 9.2 × 10^18), so getLargeIntValue cannot overflow.
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 18)
        return juce::Result::fail ("--" + name + " needs a whole number, not '" + text + "'");

    value = text.getLargeIntValue();
    if (value < minimum || value > maximum)
        return juce::Result::fail ("--" + name + " must be " + juce::String (minimum) + " to " + juce::String (maximum) + ", not " + text);

    return juce::Result::ok();
}

juce::Result CommandLine::getNumber (const juce::String& name, double minimum, double maximum, double& value) const
{
    const auto text = get (name).trim();
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    value = std::strtod (utf8.c_str(), &end);

    // strtod must consume the whole text, and the allowed characters rule out "inf", "nan" and
    // hexadecimal forms such as "0x1p3" that strtod would accept.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (value) || ! text.containsOnly ("0123456789.-+eE"))
        return juce::Result::fail ("--" + name + " needs a number, not '" + text + "'");
    if (value < minimum || value > maximum)
        return juce::Result::fail ("--" + name + " must be " + juce::String (minimum) + " to " + juce::String (maximum) + ", not " + text);

    return juce::Result::ok();
}
} // namespace zel::cli
