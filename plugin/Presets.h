#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace Presets
{
// A factory preset sets only the parameters it lists, in its own units.
struct Preset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
    juce::String description; // one line on its sound, for hosts' preset lists
};

// The four factory presets in program order; built once, never changed.
const std::vector<Preset>& getFactoryPresets();
} // namespace Presets
