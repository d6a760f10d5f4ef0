#include "tools/host/HostedParameters.h"

#include "plugin/ParameterTable.h"
#include "tools/host/PluginLoader.h"

#include <algorithm>

namespace zel::host
{
namespace
{
constexpr int maximumTextLength = 1024;
constexpr bool studioOneCompatibleIds = true; // JUCE's default for the IDs it gives VST3 parameters

// JUCE's LV2 hosting identifies a parameter by "des:" and its property URI, which JUCE's LV2
// wrapper makes "<plug-in URI>:<string ID>".
constexpr auto lv2IdPrefix = "des:";

juce::uint32 getVst3Id (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        if (! hosted->getParameterID().startsWith (lv2IdPrefix))
            return static_cast<juce::uint32> (hosted->getParameterID().getLargeIntValue());
    return 0;
}

// ZEL PAD's string ID of a hosted parameter, VST3 or LV2; empty for the wrappers' own. VST3
// hands a host only a hash of each string ID, so the IDs are the one thing about the parameters
// that zelpad takes from the plug-in's table rather than asking the plug-in; which of them the
// plug-in has, and everything else about them, the plug-in says.
juce::String findZelPadId (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        if (const auto lv2Id = hosted->getParameterID(); lv2Id.startsWith (lv2IdPrefix))
            return lv2Id.fromLastOccurrenceOf (":", false, false);

    const auto vst3Id = getVst3Id (parameter);
    for (const auto& known : Params::table)
        if (juce::VST3ClientExtensions::convertJuceParameterId (known.id, studioOneCompatibleIds) == vst3Id)
            return known.id;

    return {};
}

// Where a parameter comes in ZEL PAD's table; the wrapper's own come after all nine. VST3 hosts
// list the parameters in the plug-in's order, but LV2 parameters have no order and JUCE's LV2
// hosting sorts them by URI.
size_t tablePosition (const HostedParameter& parameter)
{
    const auto found = std::find_if (Params::table.begin(), Params::table.end(), [&] (const auto& info) { return parameter.id == info.id; });
    return static_cast<size_t> (std::distance (Params::table.begin(), found));
}

// The lv2:enabled port is the host's own bypass switch, not one of the plug-in's parameters;
// JUCE's LV2 hosting makes it the instance's bypass parameter.
bool isLv2BypassSwitch (juce::AudioPluginInstance& instance, const juce::AudioProcessorParameter& parameter)
{
    return formatOf (instance) == PluginFormat::lv2 && &parameter == instance.getBypassParameter();
}
} // namespace

std::vector<HostedParameter> listAutomatableParameters (juce::AudioPluginInstance& instance)
{
    std::vector<HostedParameter> result;

    for (auto* parameter : instance.getParameters())
    {
        if (! parameter->isAutomatable() || isLv2BypassSwitch (instance, *parameter))
            continue;

        HostedParameter entry;
        entry.index = parameter->getParameterIndex();
        entry.vst3Id = getVst3Id (*parameter);
        entry.id = findZelPadId (*parameter);
        entry.name = parameter->getName (maximumTextLength);
        entry.defaultValue = parameter->getDefaultValue();
        entry.defaultText = parameter->getText (entry.defaultValue, maximumTextLength);
        entry.minimumText = parameter->getText (0.0f, maximumTextLength);
        entry.maximumText = parameter->getText (1.0f, maximumTextLength);
        result.push_back (entry);
    }

    std::stable_sort (result.begin(), result.end(), [] (const auto& a, const auto& b) { return tablePosition (a) < tablePosition (b); });
    return result;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& id)
{
    // The wrappers' own parameters have no ID of ZEL PAD's, and no empty one names them.
    if (id.isEmpty())
        return nullptr;
    for (auto* parameter : instance.getParameters())
        if (parameter->isAutomatable() && findZelPadId (*parameter) == id)
            return parameter;
    return nullptr;
}
} // namespace zel::host
