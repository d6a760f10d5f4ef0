#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zel::host
{
// The folder of the user's own presets, ~/.vst3/presets/ZEL Audio/ZEL PAD/, as the plug-in's
// editor keeps it: the same place and the same rules for names (plugin/UserPresetNames.h).
juce::File userPresetFolder();

// Why `name` cannot name a user preset, or ok.
juce::Result checkUserPresetName (const juce::String& name);

// Where the user preset `name` is (or would be) kept.
juce::File userPresetFile (const juce::String& name);

struct UserPreset
{
    juce::String name;
    juce::String problem; // why it cannot be loaded, in the editor's words; empty when it can
};

// The .vstpreset files in the folder, sorted by name ignoring case, as the editor lists them
// (plugin/UserPresetFiles.h); none when there is no folder.
std::vector<UserPreset> listUserPresets();
} // namespace zel::host
