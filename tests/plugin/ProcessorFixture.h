#pragma once

#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/SetParameter.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// Every parameter's ID, in host order.
inline const std::vector<const char*> allParameterIds = [] {
    std::vector<const char*> ids;
    for (const auto& info : Params::table)
        ids.push_back (info.id);
    return ids;
}();

// Every parameter's value in its own units, by ID.
inline std::map<juce::String, float> parameterValues (PadProcessor& processor)
{
    std::map<juce::String, float> result;
    for (const auto* id : allParameterIds)
        result[id] = processor.apvts.getRawParameterValue (id)->load();
    return result;
}

// A processor as a host would hold it: prepared, with parameters set in their own units.
class ProcessorTest : public ::testing::Test
{
protected:
    void prepare (double sampleRate = 44100.0, int blockSize = 512)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void set (const char* id, float value) { zel::test::setParameter (processor.apvts, id, value); }

    juce::AudioBuffer<float> process (int numSamples, juce::MidiBuffer midi = {}, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    static juce::MidiBuffer noteOn (int note, int sample = 0, juce::uint8 velocity = 100)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), sample);
        return midi;
    }

    PadProcessor processor;
};
