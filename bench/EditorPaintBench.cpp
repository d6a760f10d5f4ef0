#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// One full repaint of the ZEL PAD window in the software renderer, as when it
// is uncovered or rescaled: backdrop, nine knobs, preset box, meter, keyboard.
static void editorFullRepaint (benchmark::State& state)
{
    PadProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (editorFullRepaint)->Unit (benchmark::kMillisecond);
