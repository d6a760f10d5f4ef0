#include "tools/host/StateFile.h"

#include "tools/host/PresetFile.h"

#include <string_view>

namespace zel::host
{
namespace
{
// JUCE's VST3 hosting keeps the component's and the controller's states base64-coded in an
// XML block of its own; these are its tag names.
constexpr auto hostStateTag = "VST3PluginState";
constexpr auto componentStateTag = "IComponent";

// Whether the bytes begin and end as every state the plug-in's component saves does: the
// name of its state's root up to the first zero byte, and the trailer after the last zero
// byte. The plug-in shows both by saving its own.
bool isComponentStateOf (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    const auto own = getComponentState (instance);
    const std::string_view ownView (static_cast<const char*> (own.getData()), own.getSize());
    const std::string_view view (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const auto firstZero = ownView.find ('\0');
    if (firstZero == std::string_view::npos)
        return false;

    const auto head = ownView.substr (0, firstZero + 1);
    const auto tail = ownView.substr (ownView.rfind ('\0') + 1);
    return view.size() >= head.size() + tail.size() && view.substr (0, head.size()) == head
        && view.substr (view.size() - tail.size()) == tail;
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
        if (const auto checked = checkPresetFile (state.bytes, classId); checked.failed())
            return juce::Result::fail ("cannot use state file " + path + ": " + checked.getErrorMessage());

    return juce::Result::ok();
}

juce::Result applyStateFile (juce::AudioPluginInstance& instance, const StateFile& state)
{
    if (state.isPreset)
        return setPresetFile (instance, state.bytes);

    if (! isComponentStateOf (instance, state.bytes))
        return juce::Result::fail ("it is neither a VST3 preset of ZEL PAD nor a state zelpad saved");

    setComponentState (instance, state.bytes);
    return juce::Result::ok();
}
} // namespace zel::host
