#include "tools/host/UserPresetFolder.h"

#include "plugin/UserPresetNames.h"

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
    return problem.empty() ? juce::Result::ok() : juce::Result::fail (juce::String::fromUTF8 (problem.c_str()));
}

juce::File userPresetFile (const juce::String& name) { return userPresetFolder().getChildFile (name.trim() + fromView (UserPresetNames::extension)); }

juce::StringArray listUserPresets()
{
    juce::StringArray names;
    for (const auto& file : userPresetFolder().findChildFiles (juce::File::findFiles, false, "*" + fromView (UserPresetNames::extension)))
        names.add (file.getFileNameWithoutExtension());
    names.sort (true);
    return names;
}
} // namespace zel::host
