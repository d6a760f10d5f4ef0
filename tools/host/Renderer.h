#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace zel::host
{
struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    // Unset: up to the last MIDI event plus the tail the plug-in reports.
    std::optional<juce::int64> numSamples;
};

// Asks the plug-in for `numChannels` on its main output; call before rendering.
juce::Result setOutputChannels (juce::AudioPluginInstance& instance, int numChannels);

// Receives each rendered block (output channels only); returning false stops the render.
using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block)>;

// Prepares the instance, processes it block by block with the sequence's events (time-stamped
// in samples) at their positions inside the blocks, and releases it again. Parameter changes
// made beforehand reach the plug-in with the first block, as a host's would. Returns the number
// of samples delivered.
juce::int64 render (juce::AudioPluginInstance& instance,
                    const juce::MidiMessageSequence& sequence,
                    const RenderSettings& settings,
                    const BlockSink& sink);

// The same, collected in one buffer.
juce::AudioBuffer<float> renderToBuffer (juce::AudioPluginInstance& instance,
                                         const juce::MidiMessageSequence& sequence,
                                         const RenderSettings& settings);
} // namespace zel::host
