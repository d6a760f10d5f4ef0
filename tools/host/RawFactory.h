#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zel::host
{
// One class of a VST3 module's factory, as IPluginFactory2/3 describe it.
struct FactoryClass
{
    juce::String category;
    juce::String name;
    juce::String subCategories;
    juce::String vendor;
    juce::String version;
    juce::String sdkVersion;
    juce::String classId; // the 16 bytes of the class ID as 32 upper-case hex digits
    juce::uint32 flags = 0;
    int cardinality = 0;
};

// What a host reads from the module's factory before it creates anything.
struct FactoryInfo
{
    juce::String vendor;
    juce::String url;
    juce::String email;
    int flags = 0;
    std::vector<FactoryClass> classes;
};

// Opens the bundle's module binary itself (ModuleEntry, GetPluginFactory) and reads the
// factory and every class without JUCE's hosting layer in between.
juce::Result readRawFactory (const juce::File& bundle, FactoryInfo& info);
} // namespace zel::host
