#pragma once

#include <juce_core/juce_core.h>

namespace zel::host
{
// Standard error goes to a temporary file while this lives: what a library prints there, lilv's
// own error lines say, stays out of zelpad's one line, and can be read back for it. Where no
// temporary file can be made, to /dev/null.
class StandardErrorCapture
{
public:
    StandardErrorCapture();
    ~StandardErrorCapture();

    // The first line written so far, without lilv's "error: " before it; empty if none.
    juce::String firstLine() const;

private:
    int saved = -1;
    int file = -1;

    JUCE_DECLARE_NON_COPYABLE (StandardErrorCapture)
};
} // namespace zel::host
