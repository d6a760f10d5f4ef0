/*
 * Connects a hosted instance to the plug-in's preset file format. Checking works on the bytes
 * alone: VstPresetFormat::check validates the layout and class ID and reports where the component
 * chunk lies, and ComponentState judges whether that chunk can be restored. Getting and setting go
 * through JUCE's extensions visitor, which reaches PresetAccess only for a VST3 client. For any
 * other instance, the get returns an empty block and the set reports the preset as not accepted.
 */
#include "tools/host/PresetFile.h"

#include "plugin/ComponentState.h"
#include "plugin/VstPresetFormat.h"

#include <string_view>

namespace zel::host
{
namespace
{
class PresetAccess : public juce::ExtensionsVisitor
{
public:
    explicit PresetAccess (std::function<void (const VST3Client&)> useIn) : use (std::move (useIn)) {}
    // Only the VST3 visit is overridden; the visitor's other visits leave `use` uncalled.
    void visitVST3Client (const VST3Client& client) override { use (client); }

private:
    std::function<void (const VST3Client&)> use;
};

// A view over the block's bytes without copying; it is valid only while the block lives.
std::string_view view (const juce::MemoryBlock& bytes) { return { static_cast<const char*> (bytes.getData()), bytes.getSize() }; }
} // namespace

bool looksLikePresetFile (const juce::MemoryBlock& bytes) { return VstPresetFormat::looksLikePresetFile (view (bytes)); }

juce::Result checkPresetFile (const juce::MemoryBlock& bytes, const juce::String& classId)
{
    VstPresetFormat::Chunk component;
    // An empty problem string means the file passed, and `component` then holds the chunk's offset
    // and size.
    if (const auto problem = VstPresetFormat::check (view (bytes), classId.toStdString(), component); ! problem.empty())
        return juce::Result::fail (juce::String::fromUTF8 (problem.c_str()));
    // The plug-in would ignore it and keep its defaults: by the rule its preset box marks a
    // preset "damaged" by.
    if (! ComponentState::isRestorable (view (bytes).substr (component.offset, component.size)))
        return juce::Result::fail ("the preset file is damaged: its state cannot be read");
    return juce::Result::ok();
}

juce::MemoryBlock getPresetFile (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock preset;
    // If the instance is not a VST3 client, the lambda never runs and `preset` stays empty.
    PresetAccess access ([&] (const auto& client) { preset = client.getPreset(); });
    instance.getExtensions (access);
    return preset;
}

juce::Result setPresetFile (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    auto loaded = false;
    // `loaded` stays false unless the VST3 client is reached and accepts the bytes.
    PresetAccess access ([&] (const auto& client) { loaded = client.setPreset (bytes); });
    instance.getExtensions (access);
    return loaded ? juce::Result::ok() : juce::Result::fail ("the plug-in did not accept the preset");
}
} // namespace zel::host
