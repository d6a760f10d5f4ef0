#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace SavedState
{
// Reads one value tree from a host-supplied block in the framework's binary
// stream form. The bytes are checked first (plugin/SavedStateCheck.h), so that no
// count in them can make the reader allocate, loop or recurse beyond what the
// block itself holds; data that fails the check gives an invalid tree.
juce::ValueTree read (const void* data, int sizeInBytes);
} // namespace SavedState
