/*
 * Adapts the plug-in's user-preset rules, which work in standard strings, to JUCE strings and
 * files: the folder under the home directory, name checks, a preset's path and the sorted listing
 * of what the folder holds.
 */
#include "tools/host/UserPresetFolder.h"

#include "plugin/UserPresetFiles.h"
#include "plugin/UserPresetNames.h"

#include <algorithm>

namespace zel::host
{
namespace
{
juce::String fromView (std::string_view text) { return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())); }
} // namespace

juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fromView (UserPresetNames::folderInHome));
}

juce::Result checkUserPresetName (const juce::String& name)
{
    const auto problem = UserPresetNames::whyNotAName (name.toStdString());
    // An empty explanation from whyNotAName means the name is acceptable.
    return problem.empty() ? juce::Result::ok() : juce::Result::fail (juce::String::fromUTF8 (problem.c_str()));
}

// The name is trimmed first, so " Pad " maps to the same file as "Pad".
juce::File userPresetFile (const juce::String& name) { return userPresetFolder().getChildFile (name.trim() + fromView (UserPresetNames::extension)); }

std::vector<UserPreset> listUserPresets()
{
    std::vector<UserPreset> presets;
    for (const auto& listed : UserPresetFiles::list (userPresetFolder().getFullPathName().toStdString()))
        presets.push_back ({ fromView (listed.name), fromView (listed.problem) });
    // Case is ignored, so "night drone" sorts between "Glass Organ" and "Wide Choir".
    std::sort (presets.begin(), presets.end(), [] (const UserPreset& a, const UserPreset& b) { return a.name.compareIgnoreCase (b.name) < 0; });
    return presets;
}
} // namespace zel::host
