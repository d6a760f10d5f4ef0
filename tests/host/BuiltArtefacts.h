#pragma once

#include <juce_core/juce_core.h>

namespace zel::test
{
// The ZEL PAD.vst3 bundle this build produced.
juce::File builtBundle();

// The ZEL PAD.lv2 bundle this build produced.
juce::File builtLv2Bundle();

// The zelpad executable this build produced.
juce::File zelpadExecutable();
} // namespace zel::test
