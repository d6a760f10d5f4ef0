#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The one sound every PadVoice plays: any note, any channel.
class PadSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};
