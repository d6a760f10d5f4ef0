#pragma once

#include "dsp/Random48.h"

#include <array>
#include <cstdint>

namespace zel
{
namespace partial_bank
{
struct Partials;
}

// The per-sample work of one voice's sixteen partials: each partial's random
// level drift and its two detuned sines, summed in partial order. Works on eight
// partials at a time in AVX-512 registers, four in the other builds. The sines
// come from a rotation per sample, re-anchored on the exact phases every 4096
// samples; where a rotation leaves a sine's rounding to float in doubt, the C
// library settles it after the chunk, so the sums are bit for bit those of
// evaluating every sine directly. The bank owns
// the note's random generator, which draws the start phases and drifts and
// then every drift step, draw for draw as the framework's would.
class PartialBank
{
public:
    static constexpr int numPartials = 16;
    static constexpr int maxChunk = 64; // samples worked out between two partial-order sums

    // The vector code comes in one build per instruction set, chosen when the bank is
    // made; every one gives the same bits. The baseline build runs on every processor of
    // its architecture: SSE2 on x86-64, NEON on AArch64, plain vector code elsewhere.
    // AVX2 (with fused multiply-adds) and AVX-512 are x86-64's.
    enum class InstructionSet
    {
        baseline,
        avx2,
        avx512
    };
    static bool isAvailable (InstructionSet set);
    static InstructionSet fastestAvailable();

    // A set the processor lacks falls back to the baseline.
    explicit PartialBank (InstructionSet set = fastestAvailable());

    // What holds for the blocks to come. Partials from `active` on are silent
    // and keep their phase and drift.
    struct Block
    {
        int active = 0;
        float step = 0.0f; // drift step scale
        std::array<float, numPartials> gain {}; // everything in a partial's level but its drift
        std::array<double, numPartials> incrementL {};
        std::array<double, numPartials> incrementR {};
    };

    // A new note: seeds the generator and draws each partial's two start phases
    // and its start drift from it, partial by partial.
    void start (std::int64_t seed);

    // Settings for every render from now on; a new note keeps them. With
    // glideSteps > 0 a change of the partials' gains reaches them through a
    // linear glide of that many samples, restarted from where the gains stand
    // (juce::SmoothedValue's linear ramp, partial by partial); otherwise at once.
    void setBlock (const Block& block, int glideSteps = 0);

    // Ends a glide under way: the gains stand at their targets.
    void finishGlide();

    // Writes (not adds) numSamples sums of the active partials into left and
    // right, advancing phases, drifts and the generator.
    void render (float* left, float* right, int numSamples);

    const Random48& getRandom() const { return random; }

private:
    void anchor();

    // One chunk of the partials' work in the chosen build (see PartialBankKernel.h).
    using Kernel = void (*) (const partial_bank::Partials&, int active, bool gliding, float* left, float* right, int numSamples);
    Kernel renderChunk;
    Random48 random;

    int active = 0;
    alignas (64) std::array<float, numPartials> gain {};
    alignas (64) std::array<float, numPartials> targetGain {};
    alignas (64) std::array<float, numPartials> gainStep {};
    int glideRemaining = 0; // samples left in the gains' glide, the last of which lands on the targets
    alignas (64) std::array<float, numPartials> step {};
    alignas (64) std::array<double, numPartials> incrementL {}, incrementR {};

    alignas (64) std::array<double, numPartials> phaseL {};
    alignas (64) std::array<double, numPartials> phaseR {};
    alignas (64) std::array<float, numPartials> drift {};

    // Each oscillator's sine and cosine, and its per-sample rotation (at first by 0).
    alignas (64) std::array<double, numPartials> sinL {}, cosL {}, sinR {}, cosR {};
    alignas (64) std::array<double, numPartials> stepSinL {}, stepSinR {};
    alignas (64) std::array<double, numPartials> stepCosL = unity(), stepCosR = unity();
    int samplesSinceAnchor = 0;

    static constexpr std::array<double, numPartials> unity()
    {
        std::array<double, numPartials> ones {};
        for (auto& one : ones)
            one = 1.0;
        return ones;
    }
};

} // namespace zel
