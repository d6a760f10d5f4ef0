#pragma once

#include <juce_core/juce_core.h>

namespace zel::host
{
// One line on standard error, rewritten in place, for renders that take a while: audio time
// done, speed as a multiple of real time, and time left. Shows nothing unless standard error
// is a terminal and the render has run for two seconds; finish() clears the line.
class RenderProgress
{
public:
    // `expectedSamples` is the length, or the most it can be when the render ends on silence.
    RenderProgress (double sampleRate, juce::int64 expectedSamples, bool lengthIsKnown, bool enabled);

    void update (juce::int64 samplesDone);
    void finish();

private:
    const double sampleRate;
    const juce::int64 expectedSamples;
    const bool lengthIsKnown;
    const bool enabled;
    const double startTime;
    double lastShown = 0.0;
    bool shown = false;
};
} // namespace zel::host
