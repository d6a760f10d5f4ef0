// The partial bank's per-sample work, compiled once per instruction set (see dsp/CMakeLists.txt):
// ZEL_PARTIAL_BANK_BUILD names the build, and its flags decide the Traits it gets.
#include "dsp/PartialBankTraits.h"

#include <cmath>

namespace zel::partial_bank
{
static_assert (Traits::set == PartialBank::InstructionSet::ZEL_PARTIAL_BANK_BUILD, "this build's flags do not enable its instruction set");

namespace
{
using Doubles = Traits::Doubles;
using Floats = Traits::Floats;
using Words = Traits::Words;
using DoubtMask = Traits::DoubtMask;
constexpr int lanes = Traits::lanes;
constexpr auto width = Traits::width;
constexpr int numPartials = PartialBank::numPartials;
constexpr int maxChunk = PartialBank::maxChunk;

using Products = float (*)[numPartials];

// Both channels' products of one chunk, left then right.
constexpr int productsPerChunk = 2 * maxChunk * numPartials;

// Sines whose rounding to float a rotation leaves in doubt: where each sits in the
// products (which hold the partial's level until it is settled), and its phase.
// Settled after the chunk, so that no call to the C library sits in the loop and
// forces its registers out to memory.
struct Doubts
{
    int count = 0;
    std::uint16_t at[productsPerChunk];
    double phase[productsPerChunk];
};

// `times` steps of `jump` in one.
constexpr Jump repeat (Jump jump, int times)
{
    Jump total { 1, 0 };
    for (int k = 0; k < times; ++k)
        total = { (total.multiplier * jump.multiplier) & seedMask, (total.increment * jump.multiplier + jump.increment) & seedMask };
    return total;
}

// Each doubtful sine from the C library, as float(std::sin(phase * twoPi)).
void settleDoubts (Doubts& doubts, float* products)
{
    for (int k = 0; k < doubts.count; ++k)
        products[doubts.at[k]] *= static_cast<float> (std::sin (doubts.phase[k] * twoPi));
    doubts.count = 0;
}

// The lanes of one side whose rounding is in doubt keep the level in their
// products and go on the list with their phases.
[[gnu::always_inline]] inline void noteDoubts (Doubts& doubts, float* products, int at, DoubtMask inDoubt, Floats amp, Doubles phase)
{
    for (int lane = 0; lane < lanes; ++lane)
        if (Traits::inLane (inDoubt, lane))
        {
            products[lane] = amp[lane];
            doubts.at[doubts.count] = static_cast<std::uint16_t> (at + lane);
            doubts.phase[doubts.count] = phase[lane];
            ++doubts.count;
        }
}

// Drift steps, (2r - 1) x step, of `groups` groups of partials from partial
// `first` on, at every sample of the chunk. The generator is a chain of long
// multiplies; `chains` samples drawn side by side, each jumping ahead by as
// many, keep it from setting the pace.
template <std::size_t groups, int chains>
[[gnu::always_inline]] inline void renderDriftSteps (const Partials& s, int first, Products steps, int numSamples)
{
    const auto jump = repeat (s.perSample, chains);
    const Words multiplier = Words {} + jump.multiplier;
    const Words increment = Words {} + jump.increment;

    Words seed[static_cast<std::size_t> (chains)][groups];
    Floats step[groups];
    for (std::size_t n = 0; n < groups; ++n)
    {
        const auto at = static_cast<std::size_t> (first) + n * width;
        seed[0][n] = load<Words> (s.seed + at);
        for (std::size_t c = 1; c < static_cast<std::size_t> (chains); ++c)
            seed[c][n] = (seed[c - 1][n] * s.perSample.multiplier + s.perSample.increment) & seedMask;
        step[n] = load<Floats> (s.step + at);
    }

    for (int i = 0; i < numSamples; i += chains)
#pragma GCC unroll 16
        for (int c = 0; c < chains; ++c)
#pragma GCC unroll 2
            for (std::size_t n = 0; n < groups; ++n)
            {
                auto& chain = seed[static_cast<std::size_t> (c)][n];
                const Floats twiceR = Traits::drawTwice (chain);
                chain = (chain * multiplier + increment) & seedMask;
                if (i + c < numSamples)
                    store (&steps[i + c][static_cast<std::size_t> (first) + n * width], (twiceR - 1.0f) * step[n]);
            }
}

// `groups` groups of partials from partial `first` on, through the chunk: each
// partial's drift walk, its two oscillators, and each sine times the partial's
// level into the products. productsR holds the drift steps on entry. While
// gliding, each partial's gain takes its step before every sample.
template <std::size_t groups, bool gliding>
[[gnu::always_inline]] inline void renderPartials (const Partials& s, int first, Products productsL, Products productsR, Doubts& doubts,
                                                   int numSamples)
{
    const Floats zero {};
    const Floats one = zero + 1.0f;
    const Doubles wholeTurn = Doubles {} + 1.0;

    Floats drift[groups], gain[groups], gainStep[groups];
    Doubles phaseL[groups], phaseR[groups], incrementL[groups], incrementR[groups];
    Doubles sinL[groups], cosL[groups], sinR[groups], cosR[groups];
    Doubles stepSinL[groups], stepCosL[groups], stepSinR[groups], stepCosR[groups];
    for (std::size_t n = 0; n < groups; ++n)
    {
        const auto at = static_cast<std::size_t> (first) + n * width;
        drift[n] = load<Floats> (s.drift + at);
        gain[n] = load<Floats> (s.gain + at);
        gainStep[n] = load<Floats> (s.gainStep + at);
        phaseL[n] = load<Doubles> (s.phaseL + at);
        phaseR[n] = load<Doubles> (s.phaseR + at);
        incrementL[n] = load<Doubles> (s.incrementL + at);
        incrementR[n] = load<Doubles> (s.incrementR + at);
        sinL[n] = load<Doubles> (s.sinL + at);
        cosL[n] = load<Doubles> (s.cosL + at);
        sinR[n] = load<Doubles> (s.sinR + at);
        cosR[n] = load<Doubles> (s.cosR + at);
        stepSinL[n] = load<Doubles> (s.stepSinL + at);
        stepCosL[n] = load<Doubles> (s.stepCosL + at);
        stepSinR[n] = load<Doubles> (s.stepSinR + at);
        stepCosR[n] = load<Doubles> (s.stepCosR + at);
    }

    for (int i = 0; i < numSamples; ++i)
#pragma GCC unroll 2
        for (std::size_t n = 0; n < groups; ++n)
        {
            const auto at = static_cast<std::size_t> (first) + n * width;

            // Silent partials take a step of exactly 0 and keep their drift. A drift
            // is never -0, so limiting from below by "greater than 0" is exact.
            const Floats moved = drift[n] + load<Floats> (&productsR[i][at]);
            drift[n] = Traits::atMost (Traits::atLeast (moved, zero), one);
            if constexpr (gliding)
                gain[n] += gainStep[n];
            const Floats amp = (drift[n] * 0.65f + 0.35f) * gain[n];

            phaseL[n] += incrementL[n];
            phaseR[n] += incrementR[n];
            phaseL[n] = phaseL[n] >= wholeTurn ? phaseL[n] - 1.0 : phaseL[n];
            phaseR[n] = phaseR[n] >= wholeTurn ? phaseR[n] - 1.0 : phaseR[n];

            Traits::rotate (sinL[n], cosL[n], stepSinL[n], stepCosL[n]);
            Traits::rotate (sinR[n], cosR[n], stepSinR[n], stepCosR[n]);

            store (&productsL[i][at], amp * __builtin_convertvector(sinL[n], Floats));
            store (&productsR[i][at], amp * __builtin_convertvector(sinR[n], Floats));

            // Where the rotations leave the rounding to float in doubt, the C library settles it.
            if (Traits::any (Traits::eitherDoubtful (sinL[n], sinR[n]))) [[unlikely]]
            {
                const int index = i * numPartials + static_cast<int> (at);
                noteDoubts (doubts, &productsL[i][at], index, Traits::doubtful (sinL[n]), amp, phaseL[n]);
                noteDoubts (doubts, &productsR[i][at], productsPerChunk / 2 + index, Traits::doubtful (sinR[n]), amp, phaseR[n]);
            }
        }

    for (std::size_t n = 0; n < groups; ++n)
    {
        const auto at = static_cast<std::size_t> (first) + n * width;
        store (s.drift + at, drift[n]);
        if constexpr (gliding)
            store (s.gain + at, gain[n]);
        store (s.phaseL + at, phaseL[n]);
        store (s.phaseR + at, phaseR[n]);
        store (s.sinL + at, sinL[n]);
        store (s.cosL + at, cosL[n]);
        store (s.sinR + at, sinR[n]);
        store (s.cosR + at, cosR[n]);
    }
}

// Every active partial's walk and oscillators, group by group.
template <bool gliding>
[[gnu::always_inline]] inline void renderPartialsOfChunk (const Partials& s, int active, Products productsL, Products productsR, Doubts& doubts,
                                                          int numSamples)
{
    int first = 0;
    for (; first + lanes < active; first += 2 * lanes)
        renderPartials<2, gliding> (s, first, productsL, productsR, doubts, numSamples);
    if (first < active)
        renderPartials<1, gliding> (s, first, productsL, productsR, doubts, numSamples);
}

// Columns of floats turned into rows.
template <typename Vector>
[[gnu::always_inline]] inline void transpose (Vector (&rows)[4])
{
    const Vector ab01 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 1, 5);
    const Vector cd01 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 1, 5);
    const Vector ab23 = __builtin_shufflevector (rows[0], rows[1], 2, 6, 3, 7);
    const Vector cd23 = __builtin_shufflevector (rows[2], rows[3], 2, 6, 3, 7);
    rows[0] = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
    rows[1] = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
    rows[2] = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
    rows[3] = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
}

template <typename Vector>
[[gnu::always_inline]] inline void transpose (Vector (&rows)[8])
{
    Vector pairs[8], quads[8];
    for (int k = 0; k < 8; k += 2)
    {
        pairs[k] = __builtin_shufflevector (rows[k], rows[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        pairs[k + 1] = __builtin_shufflevector (rows[k], rows[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int k = 0; k < 8; k += 4)
        for (int h = 0; h < 2; ++h)
        {
            quads[k + 2 * h] = __builtin_shufflevector (pairs[k + h], pairs[k + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            quads[k + 2 * h + 1] = __builtin_shufflevector (pairs[k + h], pairs[k + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int k = 0; k < 4; ++k)
    {
        rows[k] = __builtin_shufflevector (quads[k], quads[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        rows[k + 4] = __builtin_shufflevector (quads[k], quads[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// Each sample's products of the active partials added from partial 0 up, as
// a sample-by-sample sum adds them; `lanes` samples at a time, each group's
// products gathered by a transpose. Silent partials' products are exactly 0 and
// change no sum, so whole groups are added.
[[gnu::always_inline]] inline void sumInPartialOrder (Products products, int active, float* sums, int numSamples)
{
    const int numGroups = (active + lanes - 1) / lanes;
    int i = 0;
    for (; i + lanes <= numSamples; i += lanes)
    {
        Floats sum {};
        for (int n = 0; n < numGroups; ++n)
        {
            Floats rows[width];
            for (std::size_t k = 0; k < width; ++k)
                rows[k] = load<Floats> (&products[i + static_cast<int> (k)][n * lanes]);
            transpose (rows);
            for (const auto& column : rows)
                sum += column;
        }
        store (sums + i, sum);
    }

    for (; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (int p = 0; p < numGroups * lanes; ++p)
            sum += products[i][p];
        sums[i] = sum;
    }
}

// The drift steps of every partial first, then each group's walk and oscillators. Not in
// the frame that holds the products: there (a frame realigned for them), the SSE2 build
// ran a fifth slower.
[[gnu::noinline]] void renderChunkInto (const Partials& s, int active, bool gliding, Products productsL, Products productsR, Doubts& doubts,
                                        float* left, float* right, int numSamples)
{
    static_assert (numPartials % (2 * lanes) == 0);
    int first = 0;
    for (; first + lanes < active; first += 2 * lanes)
        renderDriftSteps<2, 4> (s, first, productsR, numSamples);
    if (first < active)
        renderDriftSteps<1, 4> (s, first, productsR, numSamples);

    if (gliding)
        renderPartialsOfChunk<true> (s, active, productsL, productsR, doubts, numSamples);
    else
        renderPartialsOfChunk<false> (s, active, productsL, productsR, doubts, numSamples);
    settleDoubts (doubts, productsL[0]);

    sumInPartialOrder (productsL, active, left, numSamples);
    sumInPartialOrder (productsR, active, right, numSamples);
}
} // namespace

namespace ZEL_PARTIAL_BANK_BUILD
{
void renderChunk (const Partials& s, int active, bool gliding, float* left, float* right, int numSamples)
{
    alignas (64) float products[2][maxChunk][numPartials];
    Doubts doubts;
    renderChunkInto (s, active, gliding, products[0], products[1], doubts, left, right, numSamples);
}
} // namespace ZEL_PARTIAL_BANK_BUILD
} // namespace zel::partial_bank
