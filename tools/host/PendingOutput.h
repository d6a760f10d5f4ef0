#pragma once

#include "tools/host/OutputTarget.h"

namespace zel::host
{
// A temporary file in the target's work folder, to write the whole output into first. commit()
// moves it over the target (or copies it into a device, FIFO, socket or standard output); until
// then the target is untouched, and the file is deleted if the work fails or is interrupted.
class PendingOutput
{
public:
    PendingOutput() = default;
    ~PendingOutput();

    juce::Result open (const OutputTarget& target);

    // Open for reading and writing; valid between open() and commit().
    int descriptor() const { return fd; }

    juce::Result commit();

private:
    void discard();

    OutputTarget target;
    juce::String temporaryPath;
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (PendingOutput)
};

// The whole of `data` through a PendingOutput.
juce::Result writeOutput (const OutputTarget& target, const juce::MemoryBlock& data);
} // namespace zel::host
