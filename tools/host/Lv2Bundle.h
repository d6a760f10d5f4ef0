#pragma once

#include <juce_core/juce_core.h>

namespace zel::host
{
// What an LV2 bundle itself describes, read with lilv from this bundle alone.
struct Lv2BundleContents
{
    juce::String pluginUri;
    // The presets' labels in the order of their URIs (JUCE numbers them preset1, preset2, ...
    // in the plug-in's program order); JUCE's LV2 hosting lists them in lilv's index order.
    juce::StringArray programNames;
};

juce::Result readLv2Bundle (const juce::File& bundle, Lv2BundleContents& contents);
} // namespace zel::host
