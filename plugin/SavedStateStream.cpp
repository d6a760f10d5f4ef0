/*
 * Reads a host's value-tree bytes only after isReadable accepts them. The framework's reader thus
 * never meets a count larger than the block.
 */
#include "plugin/SavedStateStream.h"

#include "plugin/SavedStateCheck.h"

namespace SavedState
{
juce::ValueTree read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};

    const auto size = static_cast<size_t> (sizeInBytes);
    if (! isReadable ({ static_cast<const char*> (data), size }))
        return {};

    juce::MemoryInputStream stream (data, size, false);
    return juce::ValueTree::readFromStream (stream);
}
} // namespace SavedState
