/*
 * Saves, deletes, reads and lists the user's preset files in the VST3 user preset folder under the
 * home folder, using the path and name rules shared with zelpad. Saving checks the name and wraps
 * the processor state in the trailer JUCE's VST3 client adds. It writes the result as a VST3
 * preset file through a temporary file in the same folder. Reading and listing go through
 * UserPresetFiles, so the plug-in judges a file as zelpad does. A file that is read is then turned
 * into a Preset by SavedState::read and prepareForRestore.
 */
#include "plugin/UserPresets.h"

#include "plugin/ComponentState.h"
#include "plugin/SavedStateRestore.h"
#include "plugin/SavedStateStream.h"
#include "plugin/UserPresetFiles.h"
#include "plugin/UserPresetNames.h"
#include "plugin/VstPresetFormat.h"

#include <algorithm>

namespace UserPresets
{
namespace
{
constexpr auto extension = UserPresetNames::extension;

// What JUCE's VST3 client appends to the processor's state in the component state it gives
// hosts: a zero, its private data (bypass), that data's size and a marker.
juce::MemoryBlock withPrivateData (const juce::MemoryBlock& processorState)
{
    const juce::String marker (ComponentState::privateDataMarker.data(), ComponentState::privateDataMarker.size());
    juce::MemoryOutputStream out;
    out.write (processorState.getData(), processorState.getSize());
    out.writeInt64 (0);
    // The size written after the private tree counts bytes from here, so it covers only the tree
    // and not the zero before it.
    const auto start = out.getPosition();
    juce::ValueTree privateData (marker);
    privateData.setProperty ("Bypass", juce::var (false), nullptr);
    privateData.writeToStream (out);
    out.writeInt64 (static_cast<juce::int64> (out.getPosition() - start));
    out << marker;
    return out.getMemoryBlock();
}

juce::String fromUtf8 (std::string_view text) { return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())); }
} // namespace

juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (juce::String (UserPresetNames::folderInHome.data(), UserPresetNames::folderInHome.size()));
}

juce::String classId() { return fromUtf8 (UserPresetFiles::classId); }

juce::Result checkName (const juce::String& name)
{
    // toStdString gives UTF-8, which whyNotAName expects; its English reason comes back as the
    // failure message.
    const auto problem = UserPresetNames::whyNotAName (name.toStdString());
    return problem.empty() ? juce::Result::ok() : juce::Result::fail (juce::String::fromUTF8 (problem.c_str()));
}

// Trims the name just as the name check does before judging it. A name typed with spaces at either
// end therefore maps to the same file.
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
    // createDirectory also succeeds when the folder already exists, so every save can call it.
    if (const auto created = folder().createDirectory(); created.failed())
        return juce::Result::fail ("Cannot create the preset folder " + folder().getFullPathName() + ": " + created.getErrorMessage());

    const auto file = fileFor (name);
    const auto bytes = toPresetFile (processorState);
    // A short name of its own: the preset's name may fill the file system's 255 bytes.
    juce::TemporaryFile temporary (file, folder().getChildFile (".saving-" + juce::String::toHexString (juce::Random().nextInt64())));
    // If either the write or the move fails, the target keeps its old contents. The TemporaryFile
    // deletes its own file when it is destroyed.
    if (! temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot write " + file.getFullPathName() + ".");
    return juce::Result::ok();
}

juce::Result remove (const juce::String& name)
{
    const auto file = fileFor (name);
    // existsAsFile is false for a folder, so a folder with a preset's name is reported as no
    // preset.
    if (! file.existsAsFile())
        return juce::Result::fail ("There is no preset \"" + name.trim() + "\".");
    if (! file.deleteFile())
        return juce::Result::fail ("Cannot delete " + file.getFullPathName() + ".");
    return juce::Result::ok();
}

juce::Result read (const juce::File& file, const juce::Array<juce::AudioProcessorParameter*>& parameters, Presets::Preset& preset)
{
    std::string bytes;
    std::string_view state;
    if (const auto problem = UserPresetFiles::whyNotLoadable (file.getFullPathName().toStdString(), bytes, state); ! problem.empty())
        return juce::Result::fail (fromUtf8 (problem));
    // state views into bytes, so bytes must outlive this read.
    const auto tree = SavedState::read (state.data(), static_cast<int> (state.size()));

    // The name is the file name as it stands, without the extension, and is not trimmed.
    preset.name = file.getFileNameWithoutExtension();
    preset.values.clear();
    // prepareForRestore yields one child for each ranged parameter, with values limited to their
    // ranges. Unlike a factory preset, a user preset therefore sets every parameter.
    for (const auto& child : SavedState::prepareForRestore (tree, parameters))
        preset.values.emplace_back (child.getProperty ("id").toString(), static_cast<float> (child.getProperty ("value")));
    return juce::Result::ok();
}

std::vector<Entry> list()
{
    std::vector<Entry> entries;
    // A missing folder gives an empty listing rather than an error.
    for (const auto& listed : UserPresetFiles::list (folder().getFullPathName().toStdString()))
        entries.push_back ({ fromUtf8 (listed.name), fromUtf8 (listed.problem) });
    // std::sort is not stable. Names differing only in letter case, such as "Pad" and "pad", may
    // therefore come out in either order.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.name.compareIgnoreCase (b.name) < 0; });
    return entries;
}
} // namespace UserPresets
