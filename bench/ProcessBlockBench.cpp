#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

// One 512-sample block at 48 kHz with the given number of held notes through the
// whole chain (voices, space, drive, volume). The counter "realtime" is how many
// seconds of audio one second of processing makes.
static void processBlock (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const auto numNotes = static_cast<int> (state.range (0));

    PadProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int n = 0; n < numNotes; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * n, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);
    midi.clear();

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK (processBlock)->Arg (0)->Arg (1)->Arg (4)->Arg (8)->Unit (benchmark::kMicrosecond);
