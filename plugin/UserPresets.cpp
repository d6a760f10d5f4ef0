#include "plugin/UserPresets.h"

#include "plugin/SavedStateRestore.h"
#include "plugin/SavedStateStream.h"
#include "plugin/UserPresetNames.h"
#include "plugin/VstPresetFormat.h"

#include <algorithm>
#include <cstring>

namespace UserPresets
{
namespace
{
constexpr auto extension = UserPresetNames::extension;
// A preset of ours is some hundreds of bytes; anything this large is not one, and is not read.
constexpr juce::int64 maximumFileSize = 1 << 20;

// What JUCE's VST3 client appends to the processor's state in the component state it gives
// hosts: a zero, its private data (bypass), that data's size and a marker.
constexpr const char* privateDataMarker = "JUCEPrivateData";

juce::MemoryBlock withPrivateData (const juce::MemoryBlock& processorState)
{
    juce::MemoryOutputStream out;
    out.write (processorState.getData(), processorState.getSize());
    out.writeInt64 (0);
    const auto start = out.getPosition();
    juce::ValueTree privateData (privateDataMarker);
    privateData.setProperty ("Bypass", juce::var (false), nullptr);
    privateData.writeToStream (out);
    out.writeInt64 (static_cast<juce::int64> (out.getPosition() - start));
    out << privateDataMarker;
    return out.getMemoryBlock();
}

// The processor's part of a component state, as JUCE's VST3 client takes it apart.
juce::MemoryBlock withoutPrivateData (const char* data, size_t size)
{
    const auto markerSize = std::strlen (privateDataMarker);
    if (size >= markerSize + sizeof (juce::int64) && std::memcmp (data + size - markerSize, privateDataMarker, markerSize) == 0)
    {
        const auto privateSize = static_cast<juce::uint64> (juce::ByteOrder::littleEndianInt64 (data + size - markerSize - sizeof (juce::int64)));
        const auto trailer = privateSize + markerSize + 2 * sizeof (juce::int64);
        if (privateSize < size && trailer <= size)
            return { data, static_cast<size_t> (size - trailer) };
    }
    return { data, size };
}
} // namespace

juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (juce::String (UserPresetNames::folderInHome.data(), UserPresetNames::folderInHome.size()));
}

juce::String classId()
{
    const auto id = juce::VST3ClientExtensions::convertJucePluginId (JucePlugin_ManufacturerCode, JucePlugin_PluginCode);
    juce::String text;
    for (const auto byte : id)
        text << juce::String::toHexString (static_cast<int> (byte)).paddedLeft ('0', 2).toUpperCase();
    return text;
}

juce::Result checkName (const juce::String& name)
{
    const auto problem = UserPresetNames::whyNotAName (name.toStdString());
    return problem.empty() ? juce::Result::ok() : juce::Result::fail (juce::String::fromUTF8 (problem.c_str()));
}

juce::File fileFor (const juce::String& name) { return folder().getChildFile (name.trim() + extension.data()); }

juce::MemoryBlock toPresetFile (const juce::MemoryBlock& processorState)
{
    const auto component = withPrivateData (processorState);
    const auto file = VstPresetFormat::write (classId().toStdString(), { static_cast<const char*> (component.getData()), component.getSize() });
    return { file.data(), file.size() };
}

juce::Result save (const juce::String& name, const juce::MemoryBlock& processorState)
{
    if (const auto valid = checkName (name); valid.failed())
        return valid;
    if (const auto created = folder().createDirectory(); created.failed())
        return juce::Result::fail ("Cannot create the preset folder " + folder().getFullPathName() + ": " + created.getErrorMessage());

    const auto file = fileFor (name);
    const auto bytes = toPresetFile (processorState);
    // A short name of its own: the preset's name may fill the file system's 255 bytes.
    juce::TemporaryFile temporary (file, folder().getChildFile (".saving-" + juce::String::toHexString (juce::Random().nextInt64())));
    if (! temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot write " + file.getFullPathName() + ".");
    return juce::Result::ok();
}

juce::Result remove (const juce::String& name)
{
    const auto file = fileFor (name);
    if (! file.existsAsFile())
        return juce::Result::fail ("There is no preset \"" + name.trim() + "\".");
    if (! file.deleteFile())
        return juce::Result::fail ("Cannot delete " + file.getFullPathName() + ".");
    return juce::Result::ok();
}

juce::Result read (const juce::File& file, const juce::Array<juce::AudioProcessorParameter*>& parameters, Presets::Preset& preset)
{
    if (file.getSize() > maximumFileSize)
        return juce::Result::fail ("too large to be a preset");
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return juce::Result::fail ("cannot be read");
    if (bytes.isEmpty())
        return juce::Result::fail ("empty");

    const std::string_view view (static_cast<const char*> (bytes.getData()), bytes.getSize());
    VstPresetFormat::Chunk component;
    if (const auto problem = VstPresetFormat::check (view, classId().toStdString(), component); ! problem.empty())
        return juce::Result::fail (juce::String (problem).replace ("it is a preset of another plug-in", "another plug-in's preset").replace ("it is ", ""));

    const auto state = withoutPrivateData (view.data() + component.offset, component.size);
    const auto tree = SavedState::read (state.getData(), static_cast<int> (state.getSize()));
    if (! tree.isValid())
        return juce::Result::fail ("damaged: its state cannot be read");

    preset.name = file.getFileNameWithoutExtension();
    preset.values.clear();
    for (const auto& child : SavedState::prepareForRestore (tree, parameters))
        preset.values.emplace_back (child.getProperty ("id").toString(), static_cast<float> (child.getProperty ("value")));
    return juce::Result::ok();
}

std::vector<Entry> list()
{
    std::vector<Entry> entries;
    for (const auto& file : folder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension.data()))
    {
        Entry entry { file.getFileNameWithoutExtension(), file, {} };
        // Read only to know whether it can be loaded: no parameters to fill in.
        Presets::Preset unused;
        if (const auto readable = read (file, {}, unused); readable.failed())
            entry.problem = readable.getErrorMessage();
        entries.push_back (entry);
    }
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.name.compareIgnoreCase (b.name) < 0; });
    return entries;
}
} // namespace UserPresets
