/*
 * Turns a command-line "id=value" into a parameter and a normalised value, in three steps taken in
 * order: parse, resolve, apply. parseParameterSetting only splits the text.
 * resolveParameterSetting finds the parameter and reads its range and unit from the texts it shows
 * at normalised 0 and 1. It refuses typed values that do not fit that range and unit, then hands
 * the original text to the parameter's own parser. applyParameterSetting sets the value with host
 * notification.
 */
#include "tools/host/ParameterSetting.h"

#include "tools/host/HostedParameters.h"

#include "plugin/ParameterTable.h"

#include <cmath>
#include <optional>
#include <string>

namespace zel::host
{
namespace
{
// Length limit passed to getText for the end texts; it is far longer than any value text is
// expected to be.
constexpr int maximumTextLength = 1024;

// What the parameter's own texts show: its range in its own units, and the unit, when the texts
// carry words of one (an LV2 host's texts are plain numbers).
struct ShownRange
{
    double minimum = 0.0;
    double maximum = 1.0;
    std::optional<Params::Unit> unit;
};

// Both end texts must split into a number and a unit. When both units are known words of one unit,
// each number is multiplied by its own word's scale, so the two ends may use different words of
// that unit. An unknown or mismatched unit at either end fails. Plain numbers at both ends, such
// as "0.5" and "2", give 0.5 to 2 with no unit.
std::optional<ShownRange> readShownRange (const juce::AudioProcessorParameter& parameter)
{
    const auto lowText = parameter.getText (0.0f, maximumTextLength).toStdString();
    const auto highText = parameter.getText (1.0f, maximumTextLength).toStdString();
    const auto low = Params::splitNumberAndUnit (lowText);
    const auto high = Params::splitNumberAndUnit (highText);
    if (! low.has_value() || ! high.has_value())
        return std::nullopt;

    const auto* lowWord = Params::findUnitWord (low->unit);
    const auto* highWord = Params::findUnitWord (high->unit);
    if (lowWord != nullptr && highWord != nullptr && lowWord->unit == highWord->unit)
        return ShownRange { low->number * lowWord->scale, high->number * highWord->scale, lowWord->unit };
    if (! low->unit.empty() || ! high->unit.empty())
        return std::nullopt;
    return ShownRange { low->number, high->number, std::nullopt };
}

// The typed value in the parameter's own units, read as the plug-in reads it.
std::optional<double> readValue (const juce::String& text, const ShownRange& range)
{
    const auto typed = text.toStdString();
    // With a unit, reading is left to Params::readTypedValue; without one, only a bare number with
    // nothing after it is accepted, so "5 ms" for a unitless parameter is refused.
    if (range.unit.has_value())
        return Params::readTypedValue (typed, *range.unit);
    const auto number = Params::splitNumberAndUnit (typed);
    return number.has_value() && number->unit.empty() ? std::optional<double> (number->number) : std::nullopt;
}

juce::String describeUnits (const ShownRange& range)
{
    if (! range.unit.has_value())
        return "a number";
    switch (*range.unit)
    {
        case Params::Unit::seconds: return "seconds, or a time like \"300 ms\" or \"1.5 s\"";
        case Params::Unit::decibels: return "decibels, like \"-6\" or \"-6 dB\"";
        // Proportion leaves the switch and shares the final return, as does any unit not listed.
        case Params::Unit::proportion: break;
    }
    return "a number from 0 to 1, or a percentage like \"50 %\"";
}

// "0.05 to 8 s": the range in the unit's own terms.
juce::String describeRange (const ShownRange& range)
{
    // ownWord supplies the word printed after the range; with no unit, or no word, the range is
    // shown as bare numbers.
    const auto* word = range.unit.has_value() ? Params::ownWord (*range.unit) : nullptr;
    return juce::String (range.minimum) + " to " + juce::String (range.maximum) + (word != nullptr ? juce::String (" ") + word->text : juce::String());
}

// Lets an overflowing leading number be reported as out of range rather than as text that is not a
// number.
bool startsWithANumberTooLarge (const juce::String& text)
{
    const auto number = Params::readLeadingNumber (text.toStdString());
    return number.has_value() && number->tooLarge;
}

juce::String knownIds (juce::AudioPluginInstance& instance)
{
    // Only automatable parameters with a non-empty ID are listed, joined with ", ", for the
    // unknown-ID message.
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

    // Splitting is at the first '=' only, so "a=b=c" gives the ID "a" and the value "b=c"; both
    // sides are trimmed, so whitespace alone counts as empty.
    setting.id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    setting.valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();
    if (setting.id.isEmpty())
        return juce::Result::fail ("malformed parameter setting '" + text + "': no parameter ID before '=' (expected id=value)");
    if (setting.valueText.isEmpty())
        return juce::Result::fail ("malformed parameter setting '" + text + "': no value after '=' (expected id=value)");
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

    const auto& valueText = setting.valueText;
    const auto value = readValue (valueText, *range);
    // Built once, because both an overflowing number and a value beyond either end give the same
    // message.
    const auto outOfRange = juce::Result::fail ("value " + setting.valueText + " for parameter '" + setting.id + "' is out of range (" + describeRange (*range) + ")");
    // This check comes before the not-a-number failure: a read that failed on a too-large number
    // is out of range, not malformed.
    if (! value.has_value() && startsWithANumberTooLarge (valueText))
        return outOfRange;
    if (! value.has_value())
        return juce::Result::fail ("value '" + setting.valueText + "' for parameter '" + setting.id + "' is not " + describeUnits (*range));
    // Both ends are inclusive: with a range of 0 to 1, "1" is accepted and "1.5" is refused.
    if (*value < range->minimum || *value > range->maximum)
        return outOfRange;

    resolved.parameter = parameter;
    // The normalised value comes from the plug-in's own parser reading the original text; `value`
    // is used only to decide whether to accept it.
    resolved.normalisedValue = parameter->getValueForText (valueText);
    return juce::Result::ok();
}

void applyParameterSetting (const ResolvedSetting& setting)
{
    setting.parameter->setValueNotifyingHost (setting.normalisedValue);
}
} // namespace zel::host
