/*
 * Times one PartialBank rendering 512-sample blocks with all its partials active, once per
 * instruction set, and skips any set the processor lacks. The block parameters are set once with
 * setBlock before timing. Each timed iteration then calls only render, into two preallocated
 * vectors, and the realtime counter turns the iterations into seconds of audio.
 */
#include "dsp/PartialBank.h"

#include <benchmark/benchmark.h>

#include <vector>

// One voice's sixteen partials, alone, in each build of the vector code this
// processor can run: what a machine without AVX would see.
using Set = zel::PartialBank::InstructionSet;

static void partialBank (benchmark::State& state, Set set)
{
    if (! zel::PartialBank::isAvailable (set))
    {
        state.SkipWithError ("this processor lacks the instruction set");
        return;
    }

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    zel::PartialBank bank (set);
    bank.start (60 * 15485863);

    zel::PartialBank::Block block;
    block.active = zel::PartialBank::numPartials;
    block.step = 3e-05f;
    for (int p = 0; p < block.active; ++p)
    {
        const auto at = static_cast<size_t> (p);
        // Gains fall as 1/(p+1), and partial p sits at (p+1) times 130.8 Hz, detuned 0.02 % down
        // on the left and 0.02 % up on the right. Increments are Hz over the rate, for example
        // 130.8 * 0.9998 / 48000 for the lowest partial on the left.
        block.gain[at] = 1.0f / static_cast<float> (p + 1);
        block.incrementL[at] = 130.8 * (p + 1) * 0.9998 / sampleRate;
        block.incrementR[at] = 130.8 * (p + 1) * 1.0002 / sampleRate;
    }

    bank.setBlock (block);

    std::vector<float> left (blockSize), right (blockSize);
    for (auto _ : state)
    {
        bank.render (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
    }
    state.counters["realtime"] = benchmark::Counter (blockSize / sampleRate * static_cast<double> (state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE (partialBank, baseline, Set::baseline)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (partialBank, avx2, Set::avx2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (partialBank, avx512, Set::avx512)->Unit (benchmark::kMicrosecond);
