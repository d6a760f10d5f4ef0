#include "tools/host/StateFile.h"

#include "tools/host/PresetFile.h"

#include "plugin/ComponentState.h"

#include <string_view>

namespace zel::host
{
namespace
{
// JUCE's VST3 hosting keeps the component's and the controller's states base64-coded in an
// XML block of its own; these are its tag names.
constexpr auto hostStateTag = "VST3PluginState";
constexpr auto componentStateTag = "IComponent";
constexpr auto notAState = "it is neither a VST3 preset of ZEL PAD nor a state zelpad saved";

std::string_view view (const juce::MemoryBlock& bytes) { return { static_cast<const char*> (bytes.getData()), bytes.getSize() }; }

// Whether the bytes begin and end as every state the plug-in's component saves does: the
// name of its state's root up to the first zero byte, and the trailer after the last zero
// byte. The plug-in shows both by saving its own.
bool isComponentStateOf (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    const auto own = getComponentState (instance);
    const auto ownView = view (own);
    const auto bytesView = view (bytes);
    const auto firstZero = ownView.find ('\0');
    if (firstZero == std::string_view::npos)
        return false;

    const auto head = ownView.substr (0, firstZero + 1);
    const auto tail = ownView.substr (ownView.rfind ('\0') + 1);
    return bytesView.size() >= head.size() + tail.size() && bytesView.substr (0, head.size()) == head
        && bytesView.substr (bytesView.size() - tail.size()) == tail;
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
        return juce::Result::fail ("cannot read state file " + path + (file.isSymbolicLink() ? ": it links to a file that does not exist" : ": no such file"));
    if (! file.loadFileAsData (state.bytes))
        return juce::Result::fail ("cannot read state file " + path);

    state.isPreset = looksLikePresetFile (state.bytes);
    if (state.isPreset)
    {
        if (const auto checked = checkPresetFile (state.bytes, classId); checked.failed())
            return juce::Result::fail ("cannot use state file " + path + ": " + checked.getErrorMessage());
    }
    else if (! ComponentState::isRestorable (view (state.bytes)))
        return juce::Result::fail ("cannot use state file " + path + ": " + notAState);

    return juce::Result::ok();
}

juce::Result applyStateFile (juce::AudioPluginInstance& instance, const StateFile& state)
{
    if (state.isPreset)
        return setPresetFile (instance, state.bytes);

    if (! isComponentStateOf (instance, state.bytes))
        return juce::Result::fail (notAState);

    setComponentState (instance, state.bytes);
    return juce::Result::ok();
}
} // namespace zel::host
