#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zel::host
{
// The plug-in formats zelpad hosts, told apart by their bundles.
enum class PluginFormat
{
    vst3,
    lv2
};

// The sample rate and block size zelpad runs a plug-in at unless told otherwise.
constexpr int defaultSampleRate = 48000;
constexpr int defaultBlockSize = 512;

// Where a user's VST3 plug-ins live on Linux: ~/.vst3/ZEL PAD.vst3.
juce::File defaultPluginPath();

// The module binary inside a Linux VST3 bundle for this processor: Contents/x86_64-linux/<bundle
// name>.so (Contents/aarch64-linux on 64-bit ARM).
juce::File findModuleBinary (const juce::File& bundle);

// Fails, with a message naming the path, unless `bundle` is a folder called *.vst3 that holds
// its module binary or a folder called *.lv2 that holds its manifest.ttl; sets `format`.
juce::Result checkBundle (const juce::File& bundle, PluginFormat& format);

// The format of a loaded instance.
PluginFormat formatOf (const juce::AudioPluginInstance& instance);

// Loads the bundle's plug-in through JUCE's hosting of the bundle's format. Call on the
// message thread, where the load is synchronous. Returns null and sets `error` on failure.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error);
} // namespace zel::host
