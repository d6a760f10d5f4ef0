/*
 * Times the master chain alone, optimised and reference, on the same precomputed stereo signal and
 * with the parameter defaults. padSignal builds the chord once per benchmark. runChain copies it
 * block by block into a scratch buffer, so each block the chain sees is fresh input rather than
 * its own previous output, and it reports seconds of audio per second of measured time.
 */
#include "plugin/MasterChain.h"
#include "plugin/ParameterTable.h"
#include "tests/reference/ReferenceMasterChain.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>

// Space, drive, DC blocker and volume on a pad-like stereo signal, without the voices:
// the optimised stages of the plug-in against the plain reference arithmetic.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// 94 * 512 = 48128 samples, 1.0027 s at 48 kHz.
constexpr int numBlocks = 94; // about a second

// The plug-in's defaults, which its stages run with below.
const float defaultSpace = Params::find (Params::space)->defaultValue;
const float defaultDrive = Params::find (Params::drive)->defaultValue;
const float defaultVolumeDecibels = Params::find (Params::volume)->defaultValue;

// A second of a slowly beating chord at about -10 dBFS, different on each side.
juce::AudioBuffer<float> padSignal()
{
    juce::AudioBuffer<float> signal (2, blockSize * numBlocks);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const double t = i / sampleRate;
            // Four partials of 0.08 each peak at 0.32 together, about -9.9 dBFS. The right
            // channel's frequencies are 0.1 % higher, so the two sides slowly drift apart.
            double value = 0.0;
            for (double hz : { 130.8, 164.8, 196.0, 261.6 })
                value += 0.08 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (1.0 + 0.001 * c) * t);
            signal.setSample (c, i, static_cast<float> (value));
        }
    return signal;
}

template <typename ProcessBlockFn>
void runChain (benchmark::State& state, ProcessBlockFn&& processBlock)
{
    const auto signal = padSignal();
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
        for (int b = 0; b < numBlocks; ++b)
        {
            // The chain works in place, so this copy restores clean input before every block.
            block.copyFrom (0, 0, signal, 0, b * blockSize, blockSize);
            block.copyFrom (1, 0, signal, 1, b * blockSize, blockSize);
            processBlock (block);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
    // Each iteration covers all 94 blocks, about one second of audio.
    state.counters["realtime"] = benchmark::Counter (numBlocks * blockSize / sampleRate * static_cast<double> (state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void masterChainOptimised (benchmark::State& state)
{
    // The optimised chain is handed the atomics themselves, so they must live as long as it does;
    // the reference chain takes plain values on each call instead.
    const std::atomic<float> space { defaultSpace }, drive { defaultDrive }, volume { defaultVolumeDecibels };
    MasterChain chain (space, drive, volume);
    chain.prepare (sampleRate, blockSize);
    runChain (state, [&] (juce::AudioBuffer<float>& block) {
        // Denormals are flushed during each block, so quiet stretches do not run on subnormal
        // arithmetic.
        const juce::ScopedNoDenormals noDenormals;
        chain.process (block, blockSize, 2);
    });
}

void masterChainReference (benchmark::State& state)
{
    zel::reference::ReferenceMasterChain chain;
    chain.prepare (sampleRate);
    runChain (state, [&] (juce::AudioBuffer<float>& block) {
        const juce::ScopedNoDenormals noDenormals;
        chain.process (block, 2, defaultSpace, defaultDrive, defaultVolumeDecibels);
        benchmark::DoNotOptimize (block.getMagnitude (0, blockSize));
    });
}
} // namespace

BENCHMARK (masterChainOptimised)->Name ("masterChain/optimised")->Unit (benchmark::kMillisecond);
BENCHMARK (masterChainReference)->Name ("masterChain/reference")->Unit (benchmark::kMillisecond);
