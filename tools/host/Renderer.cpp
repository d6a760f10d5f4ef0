/*
 * Renders a plug-in instance offline and hands the output to a sink block by block. render
 * prepares the instance, takes its cap from maximumRenderLength and gives each block the MIDI
 * events that fall inside it. Without a fixed length it ends the output once the sound has stayed
 * below silenceLevel for silenceSeconds past the last event. The samples just before the cap are
 * held back and delivered after the loop, so that they can be faded if the render reached the cap
 * while still sounding.
 */
#include "tools/host/Renderer.h"

#include <cmath>
#include <vector>

namespace zel::host
{
namespace
{
juce::int64 toSamples (double seconds, double sampleRate)
{
    // Rounding up means a part sample still counts: 1.00001 s at 44100 Hz gives 44101 samples.
    return static_cast<juce::int64> (std::ceil (seconds * sampleRate));
}

juce::int64 lastEventOf (const juce::MidiMessageSequence& sequence, const RenderSettings& settings)
{
    // The sequence's timestamps are samples, so its end time is truncated to a position;
    // automation may reach past the last MIDI event, so the later of the two is taken.
    return juce::jmax (static_cast<juce::int64> (sequence.getEndTime()), settings.lastEventSample);
}

// The last sample above silence in the block, as a position in the render; -1 if none.
juce::int64 lastSoundIn (const juce::AudioBuffer<float>& block, juce::int64 blockStart)
{
    // The scan runs backwards from the block's end, so the first sample found above silence on any
    // channel is the latest one.
    for (int i = block.getNumSamples(); --i >= 0;)
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            if (std::abs (block.getSample (channel, i)) > silenceLevel)
                return blockStart + i;
    return -1;
}

// Down to zero at the last sample.
void fadeOut (juce::AudioBuffer<float>& block)
{
    const auto numSamples = block.getNumSamples();
    for (int i = 0; i < numSamples; ++i)
    {
        // Five samples get gains 1, 0.75, 0.5, 0.25 and 0; a single sample gets 0.
        const auto gain = numSamples > 1 ? static_cast<float> (numSamples - 1 - i) / static_cast<float> (numSamples - 1) : 0.0f;
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.setSample (channel, i, block.getSample (channel, i) * gain);
    }
}
} // namespace

double maximumTailSeconds (const juce::AudioProcessor& instance)
{
    // JUCE's VST3 hosting reports an infinite tail as such; a render still has to end.
    const auto reported = instance.getTailLengthSeconds();
    // A tail of zero, a negative one or one that is not finite falls back to
    // unreportedTailSeconds; the margin is added either way, so a reported 3 s gives 5 s.
    return (reported > 0.0 && std::isfinite (reported) ? reported : unreportedTailSeconds) + tailMarginSeconds;
}

juce::int64 maximumRenderLength (const juce::AudioProcessor& instance, const juce::MidiMessageSequence& sequence, const RenderSettings& settings)
{
    if (settings.numSamples.has_value())
        return *settings.numSamples;
    // A last event at sample 96000 and a 32 s tail at 48000 Hz give 96000 + 1536000 = 1632000.
    return lastEventOf (sequence, settings) + toSamples (maximumTailSeconds (instance), settings.sampleRate);
}

juce::Result setOutputChannels (juce::AudioPluginInstance& instance, int numChannels)
{
    auto layout = instance.getBusesLayout();
    if (layout.outputBuses.isEmpty())
        return juce::Result::fail ("the plug-in has no audio output");

    // Only the main output bus changes; the other buses keep their layouts.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    if (! instance.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in does not accept " + juce::String (numChannels) + " output channels");

    return juce::Result::ok();
}

RenderOutcome render (juce::AudioPluginInstance& instance,
                      const juce::MidiMessageSequence& sequence,
                      const RenderSettings& settings,
                      const BlockSink& sink)
{
    instance.setNonRealtime (true);
    instance.prepareToPlay (settings.sampleRate, settings.blockSize);

    const auto length = maximumRenderLength (instance, sequence, settings);
    const auto untilSilent = ! settings.numSamples.has_value();
    const auto lastEvent = lastEventOf (sequence, settings);
    const auto silence = toSamples (settings.silenceSeconds, settings.sampleRate);
    juce::int64 soundEnd = 0;
    const auto numOutputs = instance.getTotalNumOutputChannels();
    // processBlock uses one buffer for inputs and outputs, so it gets the larger channel count;
    // the sink sees only the output channels.
    juce::AudioBuffer<float> buffer (juce::jmax (numOutputs, instance.getTotalNumInputChannels()), settings.blockSize);
    juce::MidiBuffer midi;

    // Without a fixed length, the samples that would fade if the cap cuts the render wait here
    // until it ends.
    const auto fadeLength = untilSilent ? juce::jmin (length, toSamples (capFadeSeconds, settings.sampleRate)) : juce::int64 { 0 };
    // With a fixed length fadeLength is 0, so fadeStart equals length and nothing is held back.
    const auto fadeStart = length - fadeLength;
    juce::AudioBuffer<float> heldBack (numOutputs, static_cast<int> (fadeLength));
    int numHeld = 0;
    bool sinkTakesMore = true;

    int nextEvent = 0;
    juce::int64 rendered = 0;

    while (rendered < length)
    {
        const auto numSamples = static_cast<int> (juce::jmin<juce::int64> (settings.blockSize, length - rendered));
        // Reallocation is avoided, so the shorter last block reuses the same memory.
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        buffer.clear();
        midi.clear();

        for (; nextEvent < sequence.getNumEvents(); ++nextEvent)
        {
            const auto& message = sequence.getEventPointer (nextEvent)->message;
            const auto position = static_cast<juce::int64> (message.getTimeStamp());
            // nextEvent carries over between blocks, so each event is added exactly once; an event
            // at or past this block's end waits for a later block.
            if (position >= rendered + numSamples)
                break;

            // The offset is clamped at 0, so a timestamp before this block lands on its first
            // sample.
            midi.addEvent (message, static_cast<int> (juce::jmax<juce::int64> (0, position - rendered)));
        }

        if (settings.beforeEachBlock)
            settings.beforeEachBlock (rendered, numSamples);
        instance.processBlock (buffer, midi);

        auto delivered = numSamples;
        if (untilSilent)
        {
            // This view covers only the output channels, so input channels beyond them never count
            // as sound.
            const juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numOutputs, numSamples);
            soundEnd = juce::jmax (soundEnd, lastSoundIn (block, rendered) + 1);
            // Sound last above silence at sample 47999, the last event at 10000 and 48000 samples
            // of silence give end 96000; a 512-sample block starting at 95744 then delivers 256.
            const auto end = juce::jmax (soundEnd, lastEvent + 1) + silence;
            delivered = static_cast<int> (juce::jmin<juce::int64> (numSamples, end - rendered));
        }

        // Samples before fadeStart go to the sink now and the rest of the delivered ones are
        // appended to heldBack; these lie between fadeStart and length, so numHeld never exceeds
        // fadeLength.
        const auto now = static_cast<int> (juce::jlimit<juce::int64> (0, delivered, fadeStart - rendered));
        if (now > 0)
            sinkTakesMore = sink (juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), numOutputs, now));
        for (int channel = 0; channel < numOutputs; ++channel)
            heldBack.copyFrom (channel, numHeld, buffer, channel, now, delivered - now);
        numHeld += delivered - now;

        rendered += delivered;
        // The loop stops when the sink refuses more or when the silence end fell inside this
        // block.
        if (! sinkTakesMore || delivered < numSamples)
            break;
    }

    RenderOutcome outcome;
    outcome.numSamples = rendered;
    if (sinkTakesMore && numHeld > 0)
    {
        juce::AudioBuffer<float> last (heldBack.getArrayOfWritePointers(), numOutputs, numHeld);
        // The fade applies only if the render reached the cap and the held samples still hold
        // sound; held samples that end in silence are passed on unchanged.
        outcome.cutAtCap = rendered == length && lastSoundIn (last, 0) >= 0;
        if (outcome.cutAtCap)
            fadeOut (last);
        sink (last);
    }

    // releaseResources pairs with prepareToPlay even when the sink stopped the render early.
    instance.releaseResources();
    return outcome;
}
} // namespace zel::host
