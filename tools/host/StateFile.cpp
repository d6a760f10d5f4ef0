#include "tools/host/StateFile.h"

#include "tools/host/PresetFile.h"

#include <cstring>

namespace zel::host
{
namespace
{
// JUCE's VST3 hosting keeps the component's and the controller's states base64-coded in an
// XML block of its own; these are its tag names.
constexpr auto hostStateTag = "VST3PluginState";
constexpr auto componentStateTag = "IComponent";

// A bare component state is ZEL PAD's value tree, named PARAMETERS, followed by the trailer
// JUCE's VST3 wrapper ends it with.
constexpr char stateTreeStart[] = "PARAMETERS";
constexpr char wrapperTrailer[] = "JUCEPrivateData";

bool isBareComponentState (const juce::MemoryBlock& bytes)
{
    const auto startSize = sizeof (stateTreeStart); // with the name's terminating zero
    const auto trailerSize = sizeof (wrapperTrailer) - 1;
    const auto* data = static_cast<const char*> (bytes.getData());
    return bytes.getSize() >= startSize + trailerSize && std::memcmp (data, stateTreeStart, startSize) == 0
        && std::memcmp (data + bytes.getSize() - trailerSize, wrapperTrailer, trailerSize) == 0;
}
} // namespace

juce::MemoryBlock getComponentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);

    juce::MemoryBlock state;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (const auto* component = xml->getChildByName (componentStateTag))
            state.fromBase64Encoding (component->getAllSubText());

    return state;
}

void setComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    juce::XmlElement xml (hostStateTag);
    xml.createNewChildElement (componentStateTag)->addTextElement (state.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    instance.setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
}

juce::Result readStateFile (const juce::File& file, const juce::String& classId, StateFile& state)
{
    const auto path = file.getFullPathName();
    if (file.isDirectory())
        return juce::Result::fail ("cannot read state file " + path + ": it is a folder");
    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read state file " + path + ": no such file");
    if (! file.loadFileAsData (state.bytes))
        return juce::Result::fail ("cannot read state file " + path);

    state.isPreset = looksLikePresetFile (state.bytes);
    if (state.isPreset)
    {
        if (const auto checked = checkPresetFile (state.bytes, classId); checked.failed())
            return juce::Result::fail ("cannot use state file " + path + ": " + checked.getErrorMessage());
        return juce::Result::ok();
    }

    if (! isBareComponentState (state.bytes))
        return juce::Result::fail ("cannot use state file " + path + ": it is neither a VST3 preset of ZEL PAD nor a state zelpad saved");

    return juce::Result::ok();
}

juce::Result applyStateFile (juce::AudioPluginInstance& instance, const StateFile& state)
{
    if (state.isPreset)
        return setPresetFile (instance, state.bytes);

    setComponentState (instance, state.bytes);
    return juce::Result::ok();
}
} // namespace zel::host
