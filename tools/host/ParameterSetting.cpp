#include "tools/host/ParameterSetting.h"

#include "plugin/ValueText.h"
#include "tools/host/HostedParameters.h"
#include "tools/host/ZelPadParameters.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace zel::host
{
namespace
{
juce::String knownIds()
{
    juce::StringArray ids;
    for (const auto& parameter : zelPadParameters())
        ids.add (parameter.id);
    return ids.joinIntoString (", ");
}

// Plain decimal notation only: the plug-in's parser reads exactly these, and nothing
// like hex or "inf" slips through strtod.
bool parseDecimal (const juce::String& text, double& value)
{
    if (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE") || ! text.containsAnyOf ("0123456789"))
        return false;

    const auto utf8 = text.toStdString();
    char* end = nullptr;
    value = std::strtod (utf8.c_str(), &end);
    return end == utf8.c_str() + utf8.size() && std::isfinite (value);
}

// The plug-in's own value texts: a number and one of the parameter's units, as its knobs show them.
bool parseValueText (const ZelPadParameter& parameter, const juce::String& text, double& value)
{
    const auto typed = Params::splitNumberAndUnit (text.toStdString());
    if (! typed.has_value() || ! std::isfinite (typed->number))
        return false;

    const auto scaleFor = [&] (const std::string& unit) -> std::optional<double>
    {
        if (parameter.unit.isEmpty() && unit == "%")
            return 0.01;
        if (parameter.unit == "s" && (unit == "s" || unit == "ms"))
            return unit == "s" ? 1.0 : 0.001;
        if (parameter.unit == "dB" && unit == "db")
            return 1.0;
        return std::nullopt;
    };
    const auto scale = scaleFor (typed->unit);
    if (! scale.has_value())
        return false;
    value = typed->number * *scale;
    return true;
}

juce::String unitsOf (const ZelPadParameter& parameter)
{
    if (parameter.unit.isEmpty())
        return "a number from 0 to 1, or a percentage like \"50 %\"";
    if (parameter.unit == "s")
        return "seconds, or a time like \"300 ms\" or \"1.5 s\"";
    return "decibels, like \"-6\" or \"-6 dB\"";
}
} // namespace

juce::Result parseParameterSetting (const juce::String& text, ParameterSetting& setting)
{
    if (! text.containsChar ('='))
        return juce::Result::fail ("malformed parameter setting '" + text + "' (expected id=value)");

    setting.id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    setting.valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();

    const auto* known = findZelPadParameter (setting.id);
    if (known == nullptr)
        return juce::Result::fail ("unknown parameter ID '" + setting.id + "' (known: " + knownIds() + ")");

    const bool plainNumber = parseDecimal (setting.valueText, setting.value);
    if (! plainNumber && ! parseValueText (*known, setting.valueText, setting.value))
        return juce::Result::fail ("value '" + setting.valueText + "' for parameter '" + setting.id + "' is not " + unitsOf (*known));

    if (setting.value < known->minimum || setting.value > known->maximum)
        return juce::Result::fail ("value " + setting.valueText + " for parameter '" + setting.id + "' is out of range ("
                                   + juce::String (known->minimum) + " to " + juce::String (known->maximum)
                                   + (known->unit.isEmpty() ? juce::String() : " " + known->unit) + ")");

    // The plug-in reads a plain number in the parameter's own units whatever the format; an LV2
    // host has no way to hand it a value text.
    if (! plainNumber)
        setting.valueText = juce::String (setting.value, 9);

    return juce::Result::ok();
}

juce::Result applyParameterSetting (juce::AudioPluginInstance& instance, const ParameterSetting& setting)
{
    auto* parameter = findParameter (instance, setting.id);
    if (parameter == nullptr)
        return juce::Result::fail ("the plug-in has no parameter '" + setting.id + "'");

    parameter->setValueNotifyingHost (parameter->getValueForText (setting.valueText));
    return juce::Result::ok();
}
} // namespace zel::host
