#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zel::test
{
// Proposes a speaker arrangement for the plug-in's one output bus straight through its
// IAudioProcessor::setBusArrangements, as any VST3 host does, and tells whether the plug-in
// took it as proposed. A disabled set is proposed as the empty arrangement (no output
// channels). The arrangement it had is proposed again afterwards. Call while not prepared;
// only mono, stereo, 5.1 and disabled sets can be proposed.
bool proposeOutputArrangement (juce::AudioPluginInstance& instance, const juce::AudioChannelSet& output);
} // namespace zel::test
