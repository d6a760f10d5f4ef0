#include "dsp/PartialBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zel
{

namespace
{
// Deliberately not the full-precision 2π: the instrument's sound is defined with this constant.
constexpr double twoPi = 6.28318530718;

// The rotations turn by a true 2π per whole phase. At a wrap the phase sum loses 1
// and its sine's argument twoPi, a hair more than a true turn; the two therefore
// never part by more than that hair (4.2e-13), whatever the number of wraps.
constexpr double trueTwoPi = 6.283185307179586476925;

// Rotations drift from the exact sines by about one rounding per sample, and the
// phase sums' own roundings by as little; re-anchored after this many samples
// they stay within about 5e-12 of the sines of the phase sums, and
// rotationError bounds that with room to spare. It is half a power of two
// between float spacings (see inDoubt).
constexpr int anchorInterval = 4096;
constexpr double rotationError = 0x1p-36;

constexpr std::uint64_t seedMask = Random48::mask;

struct Jump
{
    std::uint64_t multiplier;
    std::uint64_t increment;
};

// jumps[k] advances the generator by k draws in one multiply-add.
constexpr std::array<Jump, PartialBank::numPartials + 1> makeJumps()
{
    std::array<Jump, PartialBank::numPartials + 1> jumps {};
    jumps[0] = { 1, 0 };
    for (std::size_t k = 1; k < jumps.size(); ++k)
        jumps[k] = { (jumps[k - 1].multiplier * Random48::multiplier) & seedMask,
                     (jumps[k - 1].increment * Random48::multiplier + Random48::increment) & seedMask };
    return jumps;
}
constexpr auto jumps = makeJumps();

// Every quantity the kernels read or write, one entry per partial.
struct Partials
{
    std::uint64_t* seed;
    float* drift;
    const float* gain;
    const float* step;
    double *phaseL, *phaseR;
    const double *incrementL, *incrementR;
    double *sinL, *cosL, *sinR, *cosR;
    const double *stepSinL, *stepCosL, *stepSinR, *stepCosR;
    std::uint64_t seedMultiplier, seedIncrement;
};

using Products = float (*)[PartialBank::numPartials];

// Both channels' products of one chunk, left then right.
constexpr int productsPerChunk = 2 * PartialBank::maxChunk * PartialBank::numPartials;

// Sines whose rounding to float a rotation leaves in doubt: where each sits in
// the products (which hold the partial's level until it is settled), and its
// phase. Settled after the chunk, so that no call to the C library sits in the
// loop and forces its registers out to memory.
struct Doubts
{
    int count = 0;
    std::array<std::uint16_t, productsPerChunk> at;
    std::array<double, productsPerChunk> phase;
};

// A partial's arithmetic never looks at its neighbours, so the lane count
// changes how many partials run side by side and nothing else.
template <int lanes>
struct Vectors
{
    typedef double Doubles __attribute__ ((vector_size (lanes * sizeof (double))));
    typedef float Floats __attribute__ ((vector_size (lanes * sizeof (float))));
    typedef std::uint64_t Words __attribute__ ((vector_size (lanes * sizeof (std::uint64_t))));
    typedef std::int64_t Mask __attribute__ ((vector_size (lanes * sizeof (std::int64_t))));
};

// The helpers are always inlined: each build of the kernel then gets them
// compiled for its own instruction set.
template <typename Vector, typename Scalar>
[[gnu::always_inline]] inline Vector load (const Scalar* source)
{
    Vector v;
    std::memcpy (&v, source, sizeof (v));
    return v;
}

template <typename Vector, typename Scalar>
[[gnu::always_inline]] inline void store (Scalar* destination, Vector v)
{
    std::memcpy (destination, &v, sizeof (v));
}

// The framework's nextFloat for a state already advanced: bits 16 to 47 as an
// unsigned value, correctly rounded to float, scaled into [0, 1).
template <int lanes>
[[gnu::always_inline]] inline typename Vectors<lanes>::Floats unitFloats (typename Vectors<lanes>::Words state)
{
    using V = Vectors<lanes>;
    // Exact conversion to double through the exponent of 2^52, then one rounding to float.
    const typename V::Words bits = (state >> 16) | 0x4330000000000000ULL;
    const typename V::Doubles exact = (typename V::Doubles)bits - 0x1p52;
    const typename V::Floats value = __builtin_convertvector(exact, typename V::Floats) * 0x1p-32f;
    const typename V::Floats largest = typename V::Floats {} + 0.99999988f;
    return value < largest ? value : largest;
}

// One sample's turn of each oscillator.
template <typename Doubles>
[[gnu::always_inline]] inline void rotate (Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
{
    const Doubles turnedSin = sine * stepCos + cosine * stepSin;
    cosine = cosine * stepCos - sine * stepSin;
    sine = turnedSin;
}

// Where a sine within rotationError of the true one leaves its rounding to float
// in doubt: where a midpoint between two floats lies that close. Keeping a
// double's sign, exponent and top 23 bits of mantissa and setting the 24th
// gives the midpoint above its magnitude's float below, which is the nearest
// one except next to a power of two, where the floats below lie twice as
// dense. A midpoint there is a quarter of a spacing away; with a
// rotationError of half a power of two, it is within reach only where every
// sine of the binade is in doubt anyway. Tiny sines are always in doubt.
template <int lanes>
[[gnu::always_inline]] inline typename Vectors<lanes>::Mask inDoubt (typename Vectors<lanes>::Doubles sine)
{
    using V = Vectors<lanes>;
    constexpr std::uint64_t droppedBits = (std::uint64_t { 1 } << 29) - 1;
    constexpr std::uint64_t halfFloatStep = std::uint64_t { 1 } << 28;
    constexpr std::uint64_t magnitudeBits = ~(std::uint64_t { 1 } << 63);
    const auto bits = (typename V::Words)sine;
    const auto midpoint = (typename V::Doubles) ((bits & ~droppedBits) | halfFloatStep);
    const auto distance = (typename V::Doubles) ((typename V::Words) (sine - midpoint) & magnitudeBits);
    return distance <= rotationError;
}

// Zero in every lane of the mask?
template <typename Mask>
[[gnu::always_inline]] inline bool anyLane (Mask mask)
{
    typedef std::int8_t Bytes __attribute__ ((vector_size (sizeof (Mask) / sizeof (std::int64_t))));
    const Bytes bytes = __builtin_convertvector(mask, Bytes);
    std::uint64_t word = 0;
    std::memcpy (&word, &bytes, sizeof (bytes));
    return word != 0;
}

// The lanes of one side whose rounding is in doubt keep the level in their
// products and go on the list with their phases.
template <int lanes>
[[gnu::always_inline]] inline void noteDoubts (Doubts& doubts, float* products, int at, typename Vectors<lanes>::Mask doubtful,
                                               typename Vectors<lanes>::Floats amp, typename Vectors<lanes>::Doubles phase)
{
    for (int lane = 0; lane < lanes; ++lane)
        if (doubtful[lane] != 0)
        {
            products[lane] = amp[lane];
            doubts.at[static_cast<std::size_t> (doubts.count)] = static_cast<std::uint16_t> (at + lane);
            doubts.phase[static_cast<std::size_t> (doubts.count)] = phase[lane];
            ++doubts.count;
        }
}

// Each doubtful sine from the C library, as float(std::sin(phase * twoPi)).
inline void settleDoubts (Doubts& doubts, float* products)
{
    for (std::size_t k = 0; k < static_cast<std::size_t> (doubts.count); ++k)
        products[doubts.at[k]] *= static_cast<float> (std::sin (doubts.phase[k] * twoPi));
    doubts.count = 0;
}

// `groups` groups of `lanes` partials from partial `first` on, through the chunk:
// each partial's random level drift, its two oscillators, and each sine times
// the partial's level into the products.
template <int lanes, std::size_t groups>
[[gnu::always_inline]] inline void renderPartials (const Partials& s, int first, Products productsL, Products productsR, Doubts& doubts,
                                                   int numSamples)
{
    using V = Vectors<lanes>;
    using Doubles = typename V::Doubles;
    using Floats = typename V::Floats;
    using Words = typename V::Words;
    using Mask = typename V::Mask;
    constexpr auto width = static_cast<std::size_t> (lanes);

    const Floats zero {};
    const Floats one = zero + 1.0f;
    const Doubles wholeTurn = Doubles {} + 1.0;
    const Words seedMultiplier = Words {} + s.seedMultiplier;
    const Words seedIncrement = Words {} + s.seedIncrement;

    Words seed[groups];
    Floats drift[groups], gain[groups], step[groups];
    Doubles phaseL[groups], phaseR[groups], incrementL[groups], incrementR[groups];
    Doubles sinL[groups], cosL[groups], sinR[groups], cosR[groups];
    Doubles stepSinL[groups], stepCosL[groups], stepSinR[groups], stepCosR[groups];
    for (std::size_t n = 0; n < groups; ++n)
    {
        const auto at = static_cast<std::size_t> (first) + n * width;
        seed[n] = load<Words> (s.seed + at);
        drift[n] = load<Floats> (s.drift + at);
        gain[n] = load<Floats> (s.gain + at);
        step[n] = load<Floats> (s.step + at);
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
            const Floats r = unitFloats<lanes> (seed[n]);
            seed[n] = (seed[n] * seedMultiplier + seedIncrement) & seedMask;

            // Silent partials take a step of exactly 0 and keep their drift. A drift
            // is never -0, so limiting from below by "greater than 0" is exact.
            const Floats moved = drift[n] + (2.0f * r - 1.0f) * step[n];
            const Floats raised = moved > zero ? moved : zero;
            drift[n] = raised < one ? raised : one;
            const Floats amp = (drift[n] * 0.65f + 0.35f) * gain[n];

            phaseL[n] += incrementL[n];
            phaseR[n] += incrementR[n];
            phaseL[n] = phaseL[n] >= wholeTurn ? phaseL[n] - 1.0 : phaseL[n];
            phaseR[n] = phaseR[n] >= wholeTurn ? phaseR[n] - 1.0 : phaseR[n];

            rotate (sinL[n], cosL[n], stepSinL[n], stepCosL[n]);
            rotate (sinR[n], cosR[n], stepSinR[n], stepCosR[n]);

            // Where the rotations leave the rounding to float in doubt, the C library settles it.
            const Mask inDoubtL = inDoubt<lanes> (sinL[n]);
            const Mask inDoubtR = inDoubt<lanes> (sinR[n]);

            const auto at = static_cast<std::size_t> (first) + n * width;
            store (&productsL[i][at], amp * __builtin_convertvector(sinL[n], Floats));
            store (&productsR[i][at], amp * __builtin_convertvector(sinR[n], Floats));
            if (anyLane (inDoubtL | inDoubtR)) [[unlikely]]
            {
                const int index = i * PartialBank::numPartials + static_cast<int> (at);
                noteDoubts<lanes> (doubts, &productsL[i][at], index, inDoubtL, amp, phaseL[n]);
                noteDoubts<lanes> (doubts, &productsR[i][at], productsPerChunk / 2 + index, inDoubtR, amp, phaseR[n]);
            }
        }

    for (std::size_t n = 0; n < groups; ++n)
    {
        const auto at = static_cast<std::size_t> (first) + n * width;
        store (s.seed + at, seed[n]);
        store (s.drift + at, drift[n]);
        store (s.phaseL + at, phaseL[n]);
        store (s.phaseR + at, phaseR[n]);
        store (s.sinL + at, sinL[n]);
        store (s.cosL + at, cosL[n]);
        store (s.sinR + at, sinR[n]);
        store (s.cosR + at, cosR[n]);
    }
}

// Each sample's products added from partial 0 up, as a sample-by-sample sum adds
// them; four samples at a time, each partial's four products gathered by a
// transpose. Silent partials' products are exactly 0 and change no sum, so whole
// quads are added.
[[gnu::always_inline]] inline void sumInPartialOrder (Products products, int numQuads, float* sums, int numSamples)
{
    using Floats = Vectors<4>::Floats;
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        Floats sum {};
        for (int n = 0; n < numQuads; ++n)
        {
            const int first = n * 4;
            const auto a = load<Floats> (&products[i][first]);
            const auto b = load<Floats> (&products[i + 1][first]);
            const auto c = load<Floats> (&products[i + 2][first]);
            const auto d = load<Floats> (&products[i + 3][first]);
            const Floats ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5);
            const Floats cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5);
            const Floats ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
            const Floats cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
            sum += __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
            sum += __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
            sum += __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
            sum += __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
        }
        store (sums + i, sum);
    }

    for (; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (int p = 0; p < numQuads * 4; ++p)
            sum += products[i][p];
        sums[i] = sum;
    }
}

// The active partials over one chunk, into the sums of their products. Inlined
// into one function per instruction set; every one gives the same bits.
template <int lanes>
[[gnu::always_inline]] inline void renderChunk (const Partials& s, int active, Products productsL, Products productsR, Doubts& doubts,
                                                float* left, float* right, int numSamples)
{
    static_assert (PartialBank::numPartials % (2 * lanes) == 0);
    // Two groups side by side hide the generator's and the rotations' latency.
    int first = 0;
    for (; first + lanes < active; first += 2 * lanes)
        renderPartials<lanes, 2> (s, first, productsL, productsR, doubts, numSamples);
    if (first < active)
        renderPartials<lanes, 1> (s, first, productsL, productsR, doubts, numSamples);
    settleDoubts (doubts, productsL[0]);

    const int numQuads = (active + 3) / 4;
    sumInPartialOrder (productsL, numQuads, left, numSamples);
    sumInPartialOrder (productsR, numQuads, right, numSamples);
}

void renderChunkSse2 (const Partials& s, int active, Products productsL, Products productsR, Doubts& doubts, float* left, float* right,
                      int numSamples)
{
    renderChunk<4> (s, active, productsL, productsR, doubts, left, right, numSamples);
}

__attribute__ ((target ("avx2"))) void renderChunkAvx2 (const Partials& s, int active, Products productsL, Products productsR, Doubts& doubts,
                                                        float* left, float* right, int numSamples)
{
    renderChunk<4> (s, active, productsL, productsR, doubts, left, right, numSamples);
}

// Eight partials to a register; AVX-512's 64-bit multiply serves the random generator.
__attribute__ ((target ("avx2,avx512f,avx512dq,avx512vl"))) void renderChunkAvx512 (const Partials& s, int active, Products productsL,
                                                                                    Products productsR, Doubts& doubts, float* left,
                                                                                    float* right, int numSamples)
{
    renderChunk<8> (s, active, productsL, productsR, doubts, left, right, numSamples);
}
} // namespace

bool PartialBank::isAvailable (InstructionSet set)
{
    switch (set)
    {
        case InstructionSet::avx512:
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
                && __builtin_cpu_supports ("avx512vl");
        case InstructionSet::avx2: return __builtin_cpu_supports ("avx2");
        case InstructionSet::sse2: return true;
    }
    return false;
}

PartialBank::InstructionSet PartialBank::fastestAvailable()
{
    for (auto set : { InstructionSet::avx512, InstructionSet::avx2 })
        if (isAvailable (set))
            return set;
    return InstructionSet::sse2;
}

PartialBank::PartialBank (InstructionSet set) : instructionSet (isAvailable (set) ? set : InstructionSet::sse2) {}

void PartialBank::start (std::int64_t seed)
{
    random.setSeed (seed);
    for (std::size_t p = 0; p < numPartials; ++p)
    {
        phaseL[p] = random.nextDouble();
        phaseR[p] = random.nextDouble();
        drift[p] = random.nextFloat();
    }
    for (std::size_t p = 0; p < numPartials; ++p)
    {
        sinL[p] = std::sin (phaseL[p] * twoPi);
        cosL[p] = std::cos (phaseL[p] * twoPi);
        sinR[p] = std::sin (phaseR[p] * twoPi);
        cosR[p] = std::cos (phaseR[p] * twoPi);
    }
    samplesSinceAnchor = 0;
    stepsKnown = false;
}

void PartialBank::updateSteps (const double* incrementL, const double* incrementR)
{
    for (std::size_t p = 0; p < numPartials; ++p)
    {
        if (! stepsKnown || incrementL[p] != stepIncrementL[p])
        {
            stepIncrementL[p] = incrementL[p];
            stepSinL[p] = std::sin (incrementL[p] * trueTwoPi);
            stepCosL[p] = std::cos (incrementL[p] * trueTwoPi);
        }
        if (! stepsKnown || incrementR[p] != stepIncrementR[p])
        {
            stepIncrementR[p] = incrementR[p];
            stepSinR[p] = std::sin (incrementR[p] * trueTwoPi);
            stepCosR[p] = std::cos (incrementR[p] * trueTwoPi);
        }
    }
    stepsKnown = true;
}

// Back onto the sines of the exact phases, which the rotations only approximate.
void PartialBank::anchor (int active)
{
    for (std::size_t p = 0; p < static_cast<std::size_t> (active); ++p)
    {
        sinL[p] = std::sin (phaseL[p] * twoPi);
        cosL[p] = std::cos (phaseL[p] * twoPi);
        sinR[p] = std::sin (phaseR[p] * twoPi);
        cosR[p] = std::cos (phaseR[p] * twoPi);
    }
}

void PartialBank::render (const Block& block, float* left, float* right, int numSamples)
{
    const int active = std::min (block.active, numPartials);
    if (numSamples <= 0)
        return;
    if (active <= 0)
    {
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
        return;
    }

    // Partials from `active` on stand still in every build, whatever its lane
    // count: no drift step, no turn, no level.
    alignas (64) std::array<std::uint64_t, numPartials> seed;
    alignas (64) std::array<float, numPartials> gain {}, step {};
    alignas (64) std::array<double, numPartials> incrementL {}, incrementR {};
    const auto blockSeed = random.getState();
    for (std::size_t p = 0; p < numPartials; ++p)
    {
        // At sample i, partial p takes the generator's (i * active + p + 1)-th draw.
        const auto& offset = jumps[std::min (p, static_cast<std::size_t> (active - 1)) + 1];
        seed[p] = (blockSeed * offset.multiplier + offset.increment) & seedMask;
        if (p < static_cast<std::size_t> (active))
        {
            gain[p] = block.gain[p];
            step[p] = block.step;
            incrementL[p] = block.incrementL[p];
            incrementR[p] = block.incrementR[p];
        }
    }
    updateSteps (incrementL.data(), incrementR.data());

    const auto& perSample = jumps[static_cast<std::size_t> (active)];
    const Partials partials { seed.data(), drift.data(), gain.data(), step.data(), phaseL.data(),
                              phaseR.data(), incrementL.data(), incrementR.data(), sinL.data(), cosL.data(),
                              sinR.data(), cosR.data(), stepSinL.data(), stepCosL.data(), stepSinR.data(),
                              stepCosR.data(), perSample.multiplier, perSample.increment };

    alignas (64) float products[2][maxChunk][numPartials];
    Doubts doubts;

    for (int done = 0; done < numSamples;)
    {
        if (samplesSinceAnchor >= anchorInterval)
        {
            anchor (active);
            samplesSinceAnchor = 0;
        }

        const int count = std::min ({ numSamples - done, maxChunk, anchorInterval - samplesSinceAnchor });
        float* const chunkLeft = left + done;
        float* const chunkRight = right + done;
        switch (instructionSet)
        {
            case InstructionSet::avx512: renderChunkAvx512 (partials, active, products[0], products[1], doubts, chunkLeft, chunkRight, count); break;
            case InstructionSet::avx2: renderChunkAvx2 (partials, active, products[0], products[1], doubts, chunkLeft, chunkRight, count); break;
            case InstructionSet::sse2: renderChunkSse2 (partials, active, products[0], products[1], doubts, chunkLeft, chunkRight, count); break;
        }

        done += count;
        samplesSinceAnchor += count;
    }

    random.skip (static_cast<std::uint64_t> (numSamples) * static_cast<std::uint64_t> (active));
}

} // namespace zel
