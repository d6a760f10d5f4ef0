#pragma once

#include "tools/host/ParameterSetting.h"

#include <vector>

namespace zel::host
{
// One point of --automate: the parameter takes the value in the block that holds `position`.
struct AutomationPoint
{
    juce::int64 position = 0;
    ParameterSetting setting;
};

// Parses ID=POS:VALUE[,POS:VALUE...]: POS a sample position, VALUE as --param takes it. The ID
// and the values are checked against the plug-in later (AutomationPlayer::resolve).
juce::Result parseAutomation (const juce::String& text, std::vector<AutomationPoint>& points);

// Sends the points in time order, each as a host's automation does, as the render reaches
// their blocks.
class AutomationPlayer
{
public:
    explicit AutomationPlayer (std::vector<AutomationPoint> points);

    juce::int64 lastPosition() const;

    // Lets the plug-in read every point's value before the render starts; fails on the first
    // one it refuses.
    juce::Result resolve (juce::AudioPluginInstance& instance);

    // Applies every point inside [start, start + numSamples) not applied yet.
    void beforeBlock (juce::int64 start, int numSamples);

private:
    std::vector<AutomationPoint> points;
    std::vector<ResolvedSetting> resolved;
    size_t next = 0;
};
} // namespace zel::host
