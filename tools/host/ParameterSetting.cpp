#include "tools/host/ParameterSetting.h"

#include "tools/host/HostedParameters.h"
#include "tools/host/ZelPadParameters.h"

#include <cmath>
#include <cstdlib>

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

    if (! parseDecimal (setting.valueText, setting.value))
        return juce::Result::fail ("value '" + setting.valueText + "' for parameter '" + setting.id + "' is not a number");

    if (setting.value < known->minimum || setting.value > known->maximum)
        return juce::Result::fail ("value " + setting.valueText + " for parameter '" + setting.id + "' is out of range ("
                                   + juce::String (known->minimum) + " to " + juce::String (known->maximum)
                                   + (known->unit.isEmpty() ? juce::String() : " " + known->unit) + ")");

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
