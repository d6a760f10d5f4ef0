#include "tools/host/Renderer.h"

#include <cmath>
#include <vector>

namespace zel::host
{
namespace
{
juce::int64 lengthFor (juce::AudioPluginInstance& instance, const juce::MidiMessageSequence& sequence, const RenderSettings& settings)
{
    if (settings.numSamples.has_value())
        return *settings.numSamples;

    const auto tailSeconds = instance.getTailLengthSeconds();
    const auto tailSamples = std::isfinite (tailSeconds) && tailSeconds > 0.0
                                 ? static_cast<juce::int64> (std::ceil (tailSeconds * settings.sampleRate))
                                 : juce::int64 { 0 };
    return static_cast<juce::int64> (sequence.getEndTime()) + tailSamples;
}
} // namespace

juce::Result setOutputChannels (juce::AudioPluginInstance& instance, int numChannels)
{
    auto layout = instance.getBusesLayout();
    if (layout.outputBuses.isEmpty())
        return juce::Result::fail ("the plug-in has no audio output");

    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    if (! instance.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in does not accept " + juce::String (numChannels) + " output channels");

    return juce::Result::ok();
}

juce::int64 render (juce::AudioPluginInstance& instance,
                    const juce::MidiMessageSequence& sequence,
                    const RenderSettings& settings,
                    const BlockSink& sink)
{
    instance.setNonRealtime (true);
    instance.prepareToPlay (settings.sampleRate, settings.blockSize);

    const auto length = lengthFor (instance, sequence, settings);
    const auto numOutputs = instance.getTotalNumOutputChannels();
    juce::AudioBuffer<float> buffer (juce::jmax (numOutputs, instance.getTotalNumInputChannels()), settings.blockSize);
    juce::MidiBuffer midi;

    int nextEvent = 0;
    juce::int64 rendered = 0;

    while (rendered < length)
    {
        const auto numSamples = static_cast<int> (juce::jmin<juce::int64> (settings.blockSize, length - rendered));
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        buffer.clear();
        midi.clear();

        for (; nextEvent < sequence.getNumEvents(); ++nextEvent)
        {
            const auto& message = sequence.getEventPointer (nextEvent)->message;
            const auto position = static_cast<juce::int64> (message.getTimeStamp());
            if (position >= rendered + numSamples)
                break;

            midi.addEvent (message, static_cast<int> (juce::jmax<juce::int64> (0, position - rendered)));
        }

        instance.processBlock (buffer, midi);

        const juce::AudioBuffer<float> output (buffer.getArrayOfWritePointers(), numOutputs, numSamples);
        rendered += numSamples;
        if (! sink (output))
            break;
    }

    instance.releaseResources();
    return rendered;
}

juce::AudioBuffer<float> renderToBuffer (juce::AudioPluginInstance& instance,
                                         const juce::MidiMessageSequence& sequence,
                                         const RenderSettings& settings)
{
    std::vector<std::vector<float>> channels;

    render (instance, sequence, settings, [&] (const juce::AudioBuffer<float>& block)
    {
        channels.resize (static_cast<size_t> (block.getNumChannels()));
        for (size_t channel = 0; channel < channels.size(); ++channel)
        {
            const auto* samples = block.getReadPointer (static_cast<int> (channel));
            channels[channel].insert (channels[channel].end(), samples, samples + block.getNumSamples());
        }
        return true;
    });

    const auto numSamples = channels.empty() ? 0 : static_cast<int> (channels.front().size());
    juce::AudioBuffer<float> result (static_cast<int> (channels.size()), numSamples);
    for (size_t channel = 0; channel < channels.size(); ++channel)
        result.copyFrom (static_cast<int> (channel), 0, channels[channel].data(), numSamples);
    return result;
}
} // namespace zel::host
