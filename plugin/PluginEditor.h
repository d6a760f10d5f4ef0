#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PadProcessor;

class PadEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit PadEditor (PadProcessor& p);
};
