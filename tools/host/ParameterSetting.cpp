#include "tools/host/ParameterSetting.h"

#include "tools/host/HostedParameters.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace zel::host
{
namespace
{
constexpr int maximumTextLength = 1024;

// Plain decimal notation only: plug-ins read exactly these, and nothing like hex or "inf"
// slips through strtod.
bool parseDecimal (const juce::String& text, double& value)
{
    if (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE") || ! text.containsAnyOf ("0123456789"))
        return false;

    const auto utf8 = text.toStdString();
    char* end = nullptr;
    value = std::strtod (utf8.c_str(), &end);
    return end == utf8.c_str() + utf8.size() && std::isfinite (value);
}

// A value text: a decimal number, then a unit, the space between them optional ("50 %", "-6dB").
struct NumberAndUnit
{
    double number = 0.0;
    juce::String unit; // lower case; empty for a plain number
};

std::optional<NumberAndUnit> splitNumberAndUnit (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto at = [&trimmed] (int i) { return i < trimmed.length() ? trimmed[i] : juce::juce_wchar {}; };
    const auto isDigit = [&at] (int i) { return juce::CharacterFunctions::isDigit (at (i)); };

    int end = 0;
    if (at (end) == '+' || at (end) == '-')
        ++end;
    while (isDigit (end) || at (end) == '.')
        ++end;
    // An "e" belongs to the number only as an exponent: digits follow it.
    if (at (end) == 'e' || at (end) == 'E')
    {
        auto exponent = end + 1;
        if (at (exponent) == '+' || at (exponent) == '-')
            ++exponent;
        if (isDigit (exponent))
            for (end = exponent; isDigit (end); ++end)
            {
            }
    }

    NumberAndUnit result;
    if (! parseDecimal (trimmed.substring (0, end), result.number))
        return std::nullopt;
    result.unit = trimmed.substring (end).trim().toLowerCase();
    return result;
}

// The units a host reads in value texts, each with its scale to the unit it belongs with.
struct Unit
{
    const char* name; // lower case
    const char* base; // the unit a plain number is in
    double scale;
};

constexpr Unit units[] {
    { "%", "", 0.01 },
    { "ms", "s", 0.001 },
    { "s", "s", 1.0 },
    { "db", "dB", 1.0 },
};

const Unit* findUnit (const juce::String& name)
{
    for (const auto& unit : units)
        if (name == unit.name)
            return &unit;
    return nullptr;
}

// What the parameter's own texts show: its range in its own units, and the unit of those.
struct ShownRange
{
    double minimum = 0.0;
    double maximum = 1.0;
    juce::String base; // "" for proportions and plain numbers, "s" or "dB"
    bool takesUnits = false;
};

std::optional<ShownRange> readShownRange (const juce::AudioProcessorParameter& parameter)
{
    const auto low = splitNumberAndUnit (parameter.getText (0.0f, maximumTextLength));
    const auto high = splitNumberAndUnit (parameter.getText (1.0f, maximumTextLength));
    if (! low.has_value() || ! high.has_value())
        return std::nullopt;

    const auto* lowUnit = findUnit (low->unit);
    const auto* highUnit = findUnit (high->unit);
    ShownRange range;
    if (lowUnit != nullptr && highUnit != nullptr && juce::String (lowUnit->base) == highUnit->base)
    {
        range.minimum = low->number * lowUnit->scale;
        range.maximum = high->number * highUnit->scale;
        range.base = lowUnit->base;
        range.takesUnits = true;
        return range;
    }
    if (low->unit.isNotEmpty() || high->unit.isNotEmpty())
        return std::nullopt;
    range.minimum = low->number;
    range.maximum = high->number;
    return range;
}

juce::String describeUnits (const ShownRange& range)
{
    if (! range.takesUnits)
        return "a number";
    if (range.base.isEmpty())
        return "a number from 0 to 1, or a percentage like \"50 %\"";
    if (range.base == "s")
        return "seconds, or a time like \"300 ms\" or \"1.5 s\"";
    return "decibels, like \"-6\" or \"-6 dB\"";
}

juce::String knownIds (juce::AudioPluginInstance& instance)
{
    juce::StringArray ids;
    for (const auto& parameter : listAutomatableParameters (instance))
        if (parameter.id.isNotEmpty())
            ids.add (parameter.id);
    return ids.joinIntoString (", ");
}
} // namespace

juce::Result parseParameterSetting (const juce::String& text, ParameterSetting& setting)
{
    if (! text.containsChar ('='))
        return juce::Result::fail ("malformed parameter setting '" + text + "' (expected id=value)");

    setting.id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    setting.valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();
    return juce::Result::ok();
}

juce::Result resolveParameterSetting (juce::AudioPluginInstance& instance, const ParameterSetting& setting, ResolvedSetting& resolved)
{
    auto* parameter = findParameter (instance, setting.id);
    if (parameter == nullptr)
        return juce::Result::fail ("unknown parameter ID '" + setting.id + "' (known: " + knownIds (instance) + ")");

    const auto range = readShownRange (*parameter);
    if (! range.has_value())
        return juce::Result::fail ("parameter '" + setting.id + "' shows no range in its value texts");

    const auto typed = splitNumberAndUnit (setting.valueText);
    const auto* unit = typed.has_value() && typed->unit.isNotEmpty() ? findUnit (typed->unit) : nullptr;
    const auto fits = typed.has_value() && (typed->unit.isEmpty() || (range->takesUnits && unit != nullptr && range->base == unit->base));
    if (! fits)
        return juce::Result::fail ("value '" + setting.valueText + "' for parameter '" + setting.id + "' is not " + describeUnits (*range));

    const auto value = unit != nullptr ? typed->number * unit->scale : typed->number;
    if (value < range->minimum || value > range->maximum)
        return juce::Result::fail ("value " + setting.valueText + " for parameter '" + setting.id + "' is out of range ("
                                   + juce::String (range->minimum) + " to " + juce::String (range->maximum)
                                   + (range->base.isEmpty() ? juce::String() : " " + range->base) + ")");

    resolved.parameter = parameter;
    resolved.normalisedValue = parameter->getValueForText (setting.valueText);
    return juce::Result::ok();
}

void applyParameterSetting (const ResolvedSetting& setting)
{
    setting.parameter->setValueNotifyingHost (setting.normalisedValue);
}
} // namespace zel::host
