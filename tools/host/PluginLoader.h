#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zel::host
{
// Where a user's VST3 plug-ins live on Linux: ~/.vst3/ZEL PAD.vst3.
juce::File defaultPluginPath();

// The module binary inside a Linux VST3 bundle: Contents/x86_64-linux/<bundle name>.so.
juce::File findModuleBinary (const juce::File& bundle);

// Fails, with a message naming the path, unless `bundle` is a folder called *.vst3 that
// holds its module binary.
juce::Result checkBundle (const juce::File& bundle);

// Loads the bundle's plug-in through JUCE's VST3 hosting. Call on the message thread, where
// the load is synchronous. Returns null and sets `error` on failure.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error);

// Fails, with a message naming the path, unless `bundle` is a folder called *.lv2 that holds
// its manifest.ttl.
juce::Result checkLv2Bundle (const juce::File& bundle);

// Loads the LV2 bundle's plug-in through JUCE's LV2 hosting, as loadPlugin does the VST3's.
std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::File& bundle,
                                                          double sampleRate,
                                                          int blockSize,
                                                          juce::String& error);
} // namespace zel::host
