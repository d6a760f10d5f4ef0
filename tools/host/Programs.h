#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zel::host
{
// The program names in program order, as the host reads them from the VST3 program list.
juce::StringArray getProgramNames (juce::AudioPluginInstance& instance);

// Selects a program through the host's program parameter; an index the plug-in does not
// have is an error of the caller.
juce::Result selectProgram (juce::AudioPluginInstance& instance, int index);
} // namespace zel::host
