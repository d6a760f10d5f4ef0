#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace SavedState
{
// Makes a tree that was read safe to apply and to save again: one child per
// parameter whatever the tree held, in the order the tree named them, then the
// ones it lacks. A parameter keeps its current value unless the first child
// naming it holds a number that is not NaN; that number is limited to the
// parameter's range. Repeated children, unknown IDs and IDs that are not text
// are dropped. A tree whose type or
// properties would not save and read back as themselves becomes a plain
// "PARAMETERS" tree.
juce::ValueTree prepareForRestore (const juce::ValueTree& tree, const juce::Array<juce::AudioProcessorParameter*>& parameters);
} // namespace SavedState
