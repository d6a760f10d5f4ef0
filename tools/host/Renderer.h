#pragma once

#include "tools/host/PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace zel::host
{
// Below this level (-120 dBFS) a sample counts as silence.
constexpr float silenceLevel = 1.0e-6f;

// A render without a fixed length goes on after its last event for at most the tail the plug-in
// reports and this margin.
constexpr double tailMarginSeconds = 2.0;

// A render cut at that cap while it still sounds fades to zero over its last this long.
constexpr double capFadeSeconds = 0.01;

// The tail of a plug-in that reports none: JUCE's LV2 hosting asks an LV2 plug-in for none, as
// LV2 has no way to tell it. Long enough for ZEL PAD's longest release and reverb to die away.
constexpr double unreportedTailSeconds = 30.0;

// How long after its last event a render of the instance without a fixed length may go on.
double maximumTailSeconds (const juce::AudioProcessor& instance);

struct RenderSettings
{
    double sampleRate = defaultSampleRate;
    int blockSize = defaultBlockSize;
    // Unset: until the sound has ended (see render()).
    std::optional<juce::int64> numSamples;
    // The last position something happens at besides the MIDI events (automation).
    juce::int64 lastEventSample = 0;
    // How long the output must stay silent after the last event before the render ends.
    double silenceSeconds = 1.0;
    // Called before each block is processed with the block's first sample and length.
    std::function<void (juce::int64 start, int numSamples)> beforeEachBlock;
};

// The last sample a render of `sequence` through the instance may reach.
juce::int64 maximumRenderLength (const juce::AudioProcessor& instance, const juce::MidiMessageSequence& sequence, const RenderSettings& settings);

// Asks the plug-in for `numChannels` on its main output; call before rendering.
juce::Result setOutputChannels (juce::AudioPluginInstance& instance, int numChannels);

// Receives each rendered block (output channels only); returning false stops the render.
using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block)>;

struct RenderOutcome
{
    juce::int64 numSamples = 0; // delivered
    // Cut at maximumRenderLength with the output still above silenceLevel in its last
    // capFadeSeconds, which faded to zero.
    bool cutAtCap = false;
};

// Prepares the instance, processes it block by block with the sequence's events (time-stamped
// in samples) at their positions inside the blocks, and releases it again. Parameter changes
// made beforehand reach the plug-in with the first block, as a host's would. Without a fixed
// length it ends once every event is past and the output has stayed below silenceLevel for
// silenceSeconds, or at maximumRenderLength, where a sound still going fades out over
// capFadeSeconds instead of stopping in a click. A fixed length ends exactly there.
RenderOutcome render (juce::AudioPluginInstance& instance,
                      const juce::MidiMessageSequence& sequence,
                      const RenderSettings& settings,
                      const BlockSink& sink);
} // namespace zel::host
