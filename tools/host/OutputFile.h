#pragma once

#include <juce_core/juce_core.h>

namespace zel::host
{
// Fails, naming the file, unless `target` can be created or replaced: its folder exists
// and is writable and the target is not a folder. Checked before any long work starts.
juce::Result checkWritable (const juce::File& target);

// Writes the whole file beside its target under a hidden temporary name and renames it over
// the target only when everything was written: a reader never sees a half-written file.
juce::Result writeAtomically (const juce::File& target, const juce::MemoryBlock& data);
} // namespace zel::host
