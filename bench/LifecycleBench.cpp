#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// What a host waits for outside playback: preparing for a rate, and opening the window.

static void prepareToPlay (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    PadProcessor processor;
    for (auto _ : state)
        processor.prepareToPlay (sampleRate, 512);
}
BENCHMARK (prepareToPlay)->ArgName ("rate")->Arg (48000)->Arg (192000)->Unit (benchmark::kMicrosecond);

// Builds the editor (knobs, preset box, meter, keyboard, timers) and tears it down.
static void openEditor (benchmark::State& state)
{
    PadProcessor processor;
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        benchmark::DoNotOptimize (editor.get());
    }
}
BENCHMARK (openEditor)->Unit (benchmark::kMillisecond);
