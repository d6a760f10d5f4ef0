#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace SavedState
{
// Reads one value tree from a host-supplied block in the framework's binary
// stream form. The bytes are checked first, so that no count in them can make
// the reader allocate, loop or recurse beyond what the block itself holds;
// data that fails the check gives an invalid tree.
juce::ValueTree read (const void* data, int sizeInBytes);

// Makes a tree that was read safe to apply and to save again. Parameters it
// lacks keep their current values (the framework would otherwise reset them to
// their defaults); values are limited to their parameter's range, and one that
// is not a number keeps the parameter's current value. A tree that would not
// save and read back as itself is replaced by one holding just the parameters.
juce::ValueTree prepareForRestore (juce::ValueTree tree, const juce::Array<juce::AudioProcessorParameter*>& parameters);
} // namespace SavedState
