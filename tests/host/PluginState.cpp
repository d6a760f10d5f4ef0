#include "tests/host/PluginState.h"

#include "tools/host/PluginLoader.h"
#include "tools/host/StateFile.h"

#include <cstring>

namespace zel::test
{
namespace
{
bool isLv2 (const juce::AudioPluginInstance& instance)
{
    return host::formatOf (instance) == host::PluginFormat::lv2;
}

// JUCE's VST3 wrapper follows the processor's bytes with 8 zero bytes, data of its own, that
// data's size (int64, little-endian) and this marker; its setState strips them again.
constexpr char jucePrivateDataMarker[] = "JUCEPrivateData";

juce::MemoryBlock withoutJucePrivateData (const juce::MemoryBlock& component)
{
    constexpr auto markerSize = sizeof (jucePrivateDataMarker) - 1;
    constexpr auto sizeField = sizeof (juce::int64);
    const auto total = component.getSize();
    const auto* bytes = static_cast<const char*> (component.getData());

    if (total < markerSize + 2 * sizeField || std::memcmp (bytes + total - markerSize, jucePrivateDataMarker, markerSize) != 0)
        return component;

    const auto privateSize = juce::ByteOrder::littleEndianInt64 (bytes + total - markerSize - sizeField);
    const auto trailer = markerSize + 2 * sizeField;
    if (privateSize > total - trailer)
        return component;

    return { bytes, total - trailer - static_cast<size_t> (privateSize) };
}

// JUCE's LV2 wrapper saves the processor's bytes as one atom:String property, named after the
// plug-in URI, holding them in JUCE's base64 (MemoryBlock::toBase64Encoding).
juce::String stateProperty (const juce::AudioPluginInstance& instance)
{
    return instance.getPluginDescription().fileOrIdentifier + ":StateString";
}

// JUCE's LV2 hosting takes and gives states as Turtle, lilv's state format, as LV2 hosts keep them
// in their projects: lilv reads the pset:Preset subject and hands its state:state properties to
// the plug-in's state interface. An atom:String is a plain literal there.
juce::String lv2StateDocument (const juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
           "<urn:zelpad:restored-state>\n"
           "\ta pset:Preset ;\n"
           "\tlv2:appliesTo <"
        + instance.getPluginDescription().fileOrIdentifier + "> ;\n"
                                                             "\tstate:state [\n"
                                                             "\t\t<"
        + stateProperty (instance) + "> \"" + bytes.toBase64Encoding() + "\"\n"
                                                                         "\t] .\n";
}

juce::MemoryBlock stateFromLv2Document (const juce::AudioPluginInstance& instance, const juce::String& document)
{
    const auto afterProperty = document.fromFirstOccurrenceOf ("<" + stateProperty (instance) + ">", false, false).trimStart();

    juce::MemoryBlock bytes;
    if (afterProperty.startsWithChar ('"'))
        bytes.fromBase64Encoding (afterProperty.substring (1).upToFirstOccurrenceOf ("\"", false, false));
    return bytes;
}
} // namespace

juce::MemoryBlock getPluginStateBytes (juce::AudioPluginInstance& instance)
{
    if (! isLv2 (instance))
        return withoutJucePrivateData (host::getComponentState (instance));

    juce::MemoryBlock document;
    instance.getStateInformation (document);
    return stateFromLv2Document (instance, document.toString());
}

void setPluginStateBytes (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    if (! isLv2 (instance))
    {
        // Without the private data, the wrapper hands all of the bytes to the processor.
        host::setComponentState (instance, bytes);
        return;
    }

    const auto document = lv2StateDocument (instance, bytes).toStdString();
    instance.setStateInformation (document.data(), static_cast<int> (document.size()));
}
} // namespace zel::test
