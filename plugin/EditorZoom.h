#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The editor's zoom: one of a few steps, kept per user for every window opened
// after it was chosen, in the plug-in, the standalone app and any host alike.
namespace EditorZoom
{
inline constexpr std::array<int, 5> percents { 100, 125, 150, 175, 200 };

// Where the zoom is kept: ZEL PAD/editor.settings in the user's XDG
// configuration folder ($XDG_CONFIG_HOME, or ~/.config).
juce::File settingsFile();

// The zoom kept for new windows, in percent: 100 when none is kept, or when
// what is kept is not one of the steps.
int load();

// Keeps a zoom for new windows; false when it is not one of the steps or the
// file cannot be written.
bool save (int percent);

bool isStep (int percent);
} // namespace EditorZoom
