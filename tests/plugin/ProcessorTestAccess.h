#pragma once

#include "plugin/PluginProcessor.h"

// The master chain's stages, one at a time, for signals the voices can't make.
struct PadProcessorTestAccess
{
    static void space (PadProcessor& p, juce::AudioBuffer<float>& b, int numOutputs = 2) { p.applySpace (b, b.getNumSamples(), numOutputs); }
    static void drive (PadProcessor& p, juce::AudioBuffer<float>& b) { p.applyDrive (b, b.getNumSamples()); }
    static void volume (PadProcessor& p, juce::AudioBuffer<float>& b) { p.applyVolume (b, b.getNumSamples(), b.getNumChannels()); }
    static void level (PadProcessor& p, juce::AudioBuffer<float>& b) { p.publishLevel (b, b.getNumSamples()); }
    static const juce::SmoothedValue<float>& driveGain (const PadProcessor& p) { return p.driveGain; }
};
