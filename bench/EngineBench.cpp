/*
 * Registers the engine benchmarks: the whole processor over a grid of rates, block sizes and voice
 * counts, the voices alone in a JUCE synthesiser, one AVX2 run and two idle cases. Each benchmark
 * builds its engine once, and every timed iteration then plays the shared phrase through it with
 * playPhrase. reportRealtime turns the iteration count into seconds of audio per second of
 * measured time. Optimised and reference variants are registered under names that differ only in
 * their last part, which is how RealtimeSummary pairs them.
 */
#include "bench/BenchSignals.h"
#include "plugin/PadSound.h"
#include "plugin/PadVoice.h"
#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"
#include "tests/reference/ReferenceEngine.h"
#include "tests/reference/ReferenceVoice.h"

#include <benchmark/benchmark.h>

#include <memory>

// Every figure here is a real-time factor ("realtime": seconds of audio made per
// second of CPU on one thread), for the optimised engine and for the plain
// reference arithmetic, so the summary can set them side by side.

namespace
{
using zel::bench::Phrase;

void setPhraseEnvelope (PadProcessor& processor)
{
    // setValueNotifyingHost takes a normalised value, so the phrase's seconds first go through
    // each parameter's own range.
    processor.apvts.getParameter ("attack")->setValueNotifyingHost (processor.apvts.getParameterRange ("attack").convertTo0to1 (Phrase::attackSeconds));
    processor.apvts.getParameter ("release")->setValueNotifyingHost (processor.apvts.getParameterRange ("release").convertTo0to1 (Phrase::releaseSeconds));
}

void copyParameters (PadProcessor& from, zel::reference::ReferenceEngine& to)
{
    // processor() calls this after setPhraseEnvelope, so the reference engine also gets the
    // phrase's attack and release; the raw values are the plain, denormalised ones, one per table
    // entry.
    for (const auto& info : Params::table)
        to.setParameter (info.id, from.apvts.getRawParameterValue (info.id)->load());
}

void reportRealtime (benchmark::State& state, double audioSecondsPerIteration)
{
    // A rate counter is divided by the measured time, so a 3-second phrase played 100 times in 1.5
    // s reports 200.
    state.counters["realtime"] = benchmark::Counter (audioSecondsPerIteration * static_cast<double> (state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

// The whole instrument: voices, space, drive, volume, meter.
void processor (benchmark::State& state, bool reference, zel::PartialBank::InstructionSet set = zel::PartialBank::fastestAvailable())
{
    // The three arguments arrive in the order rateAndBlockSizes names them: rate, block, voices.
    const auto sampleRate = static_cast<double> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));
    const auto numVoices = static_cast<int> (state.range (2));

    PadProcessor plugin (set);
    setPhraseEnvelope (plugin);
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);
    // Both engines are built and prepared whichever one is timed; only the flag picks which one
    // the phrase goes through.
    zel::reference::ReferenceEngine plain;
    copyParameters (plugin, plain);
    plain.prepare (sampleRate);

    juce::AudioBuffer<float> buffer (2, blockSize);
    int samples = 0;
    for (auto _ : state)
        samples = zel::bench::playPhrase (sampleRate, blockSize, numVoices, buffer, [&] (auto& block, auto& midi) {
            if (reference)
                plain.process (block, midi);
            else
                plugin.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        });
    // samples is the same after every iteration, the phrase's length: 3.0 * 44100 = 132300
    // samples, or 3.0 s per iteration.
    reportRealtime (state, samples / sampleRate);
}

// Voices alone, in the framework's synthesiser, without the master chain.
template <typename Voice>
void voices (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const auto numVoices = static_cast<int> (state.range (0));

    // VoiceParams holds only pointers to these atomics, so they must outlive synth, which is
    // declared after them and is therefore destroyed first.
    const auto defaultOf = [] (const char* id) { return Params::find (id)->defaultValue; };
    std::atomic<float> bright { defaultOf (Params::bright) }, motion { defaultOf (Params::motion) };
    std::atomic<float> shimmer { defaultOf (Params::shimmer) }, odd { defaultOf (Params::odd) };
    std::atomic<float> attack { Phrase::attackSeconds }, release { Phrase::releaseSeconds };
    VoiceParams params { &bright, &motion, &shimmer, &odd, &attack, &release };
    juce::Synthesiser synth;
    // The synthesiser takes ownership of the sound and of each voice added to it.
    synth.addSound (new PadSound());
    for (int i = 0; i < numVoices; ++i)
    {
        auto* voice = new Voice (&params);
        voice->prepare (sampleRate);
        synth.addVoice (voice);
    }
    synth.setCurrentPlaybackSampleRate (sampleRate);

    juce::AudioBuffer<float> buffer (2, blockSize);
    int samples = 0;
    for (auto _ : state)
        samples = zel::bench::playPhrase (sampleRate, blockSize, numVoices, buffer, [&] (auto& block, auto& midi) {
            // Cleared so that every block starts from silence, whatever the voices do with what is
            // already in the buffer.
            block.clear();
            synth.renderNextBlock (block, midi, 0, block.getNumSamples());
            benchmark::DoNotOptimize (block.getReadPointer (0));
        });
    reportRealtime (state, samples / sampleRate);
}

void processorOptimised (benchmark::State& state) { processor (state, false); }
void processorReference (benchmark::State& state) { processor (state, true); }

// What a machine without AVX-512 sees.
void processorAvx2 (benchmark::State& state)
{
    // With no AVX2, the run reports an error line instead of a figure.
    if (! zel::PartialBank::isAvailable (zel::PartialBank::InstructionSet::avx2))
        state.SkipWithError ("this processor lacks AVX2");
    else
        processor (state, false, zel::PartialBank::InstructionSet::avx2);
}

// An instance with no note playing, 48 kHz, 512-sample blocks: at rest (as
// prepared, or after its tail has rung down to exact zeros), and over the
// first two seconds of the reverb's tail after the phrase, played again and
// again outside the timing.
void silence (benchmark::State& state, bool ringing)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    PadProcessor plugin;
    setPhraseEnvelope (plugin);
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // 2 * 48000 / 512 = 187.5, truncated to 187.
    constexpr int tailBlocks = static_cast<int> (2.0 * sampleRate / blockSize);
    int blocksLeft = 0;

    for (auto _ : state)
    {
        // The && short-circuits, so at rest the counter never changes. When ringing, the first
        // iteration finds 0 and replays the phrase, and the next 187 iterations count down. Each
        // replay is therefore followed by 188 timed blocks, the replaying iteration's own
        // included, about 2.0 s of tail.
        if (ringing && blocksLeft-- == 0)
        {
            state.PauseTiming();
            // The callback's MIDI is named notes so that it does not hide the empty midi used for
            // the timed blocks.
            zel::bench::playPhrase (sampleRate, blockSize, 8, buffer, [&] (auto& block, auto& notes) { plugin.processBlock (block, notes); });
            blocksLeft = tailBlocks;
            state.ResumeTiming();
        }
        plugin.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // Each iteration is one block, 512 / 48000 s of audio.
    state.counters["realtime"] = benchmark::Counter (blockSize / sampleRate * static_cast<double> (state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void rateAndBlockSizes (benchmark::internal::Benchmark* b)
{
    // Nine rate and block pairs with eight voices, then one, two and four voices at 48 kHz and 512
    // samples: twelve runs in all.
    b->ArgNames ({ "rate", "block", "voices" });
    for (int rate : { 44100, 48000, 96000 })
        for (int block : { 64, 512, 4096 })
            b->Args ({ rate, block, 8 });
    for (int voiceCount : { 1, 2, 4 })
        b->Args ({ 48000, 512, voiceCount });
}
} // namespace

// RealtimeSummary pairs each .../optimised run with the .../reference run whose name differs only
// there.
BENCHMARK (voices<PadVoice>)->Name ("voices/optimised")->ArgName ("voices")->Arg (1)->Arg (8)->Unit (benchmark::kMillisecond);
BENCHMARK (voices<zel::reference::ReferenceVoice>)->Name ("voices/reference")->ArgName ("voices")->Arg (1)->Arg (8)->Unit (benchmark::kMillisecond);
BENCHMARK (processorOptimised)->Name ("processor/optimised")->Apply (rateAndBlockSizes)->Unit (benchmark::kMillisecond);
BENCHMARK (processorReference)->Name ("processor/reference")->Apply (rateAndBlockSizes)->Unit (benchmark::kMillisecond);
// No reference twin is registered under this name, so the summary prints this run alone.
BENCHMARK (processorAvx2)->Name ("processor-avx2/optimised")->ArgNames ({ "rate", "block", "voices" })->Args ({ 48000, 512, 8 })->Unit (benchmark::kMillisecond);
// The idle names carry neither tag, so each stands alone in the summary.
BENCHMARK_CAPTURE (silence, at rest, false)->Name ("idle/at rest")->Unit (benchmark::kNanosecond);
BENCHMARK_CAPTURE (silence, tail ringing, true)->Name ("idle/tail ringing")->Unit (benchmark::kMicrosecond);
