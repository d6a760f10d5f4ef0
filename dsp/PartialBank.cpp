#include "dsp/PartialBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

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
// between float spacings (see midpointDistance).
constexpr int anchorInterval = 4096;
constexpr double rotationError = 0x1p-36;

// A double's bits but those below a float's mantissa, and the bit that then
// marks the midpoint to the next float (see midpointDistance).
constexpr std::uint64_t keptMantissaBits = ~((std::uint64_t { 1 } << 29) - 1);
constexpr std::uint64_t halfFloatStep = std::uint64_t { 1 } << 28;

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

// `times` steps of `jump` in one.
constexpr Jump repeat (Jump jump, int times)
{
    Jump total { 1, 0 };
    for (int k = 0; k < times; ++k)
        total = { (total.multiplier * jump.multiplier) & seedMask, (total.increment * jump.multiplier + jump.increment) & seedMask };
    return total;
}

// Every quantity the kernels read or write, one entry per partial.
struct Partials
{
    std::uint64_t* seed;
    float* drift;
    float* gain;
    const float* gainStep;
    const float* step;
    double *phaseL, *phaseR;
    const double *incrementL, *incrementR;
    double *sinL, *cosL, *sinR, *cosR;
    const double *stepSinL, *stepCosL, *stepSinR, *stepCosR;
    Jump perSample; // from one sample's draw to the next sample's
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
};

// Twice the framework's largest nextFloat, 1 - 2^-23.
constexpr float twiceLargestUnitFloat = 2.0f * 0.99999988f;

// Each doubtful sine from the C library, as float(std::sin(phase * twoPi)).
inline void settleDoubts (Doubts& doubts, float* products)
{
    for (std::size_t k = 0; k < static_cast<std::size_t> (doubts.count); ++k)
        products[doubts.at[k]] *= static_cast<float> (std::sin (doubts.phase[k] * twoPi));
    doubts.count = 0;
}

// Doubts come as bit masks, a bit per lane.
[[gnu::always_inline]] inline bool any (int mask) { return mask != 0; }
[[gnu::always_inline]] inline bool inLane (int mask, int lane) { return ((mask >> lane) & 1) != 0; }

// The chunk's code once for each instruction set. Everything it calls is
// inlined into it and so compiled for that set, which lets the primitives below
// use the set's own instructions. GCC and Clang each have their own pragma for
// building a stretch of functions for a set.
namespace sse2
{
constexpr int lanes = 4;
#include "dsp/PartialBankVectors.inl"
using DoubtMask = int;

[[gnu::always_inline]] inline Floats drawTwice (Words state) { return twiceUnitFloats (state); }
// a > b ? a : b and a < b ? a : b, as the instructions define them.
[[gnu::always_inline]] inline Floats atLeast (Floats a, Floats b) { return _mm_max_ps (a, b); }
[[gnu::always_inline]] inline Floats atMost (Floats a, Floats b) { return _mm_min_ps (a, b); }
[[gnu::always_inline]] inline void rotate (Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
{
    rotateSeparately (sine, cosine, stepSin, stepCos);
}
[[gnu::always_inline]] inline DoubtMask doubtful (Doubles sine)
{
    const auto distance = midpointDistance (sine);
    const __m128d limit = _mm_set1_pd (rotationError);
    return _mm_movemask_pd (_mm_cmple_pd (__builtin_shufflevector (distance, distance, 0, 1), limit))
        | _mm_movemask_pd (_mm_cmple_pd (__builtin_shufflevector (distance, distance, 2, 3), limit)) << 2;
}
[[gnu::always_inline]] inline DoubtMask eitherDoubtful (Doubles a, Doubles b) { return doubtful (a) | doubtful (b); }

#include "dsp/PartialBankChunk.inl"
} // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
namespace avx2
{
constexpr int lanes = 4;
#include "dsp/PartialBankVectors.inl"
using DoubtMask = int;
using sse2::atLeast;
using sse2::atMost;

[[gnu::always_inline]] inline Floats drawTwice (Words state) { return twiceUnitFloats (state); }
[[gnu::always_inline]] inline void rotate (Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
{
    const Doubles turnedSin = _mm256_fmadd_pd (sine, stepCos, cosine * stepSin);
    cosine = _mm256_fmsub_pd (cosine, stepCos, sine * stepSin);
    sine = turnedSin;
}
[[gnu::always_inline]] inline DoubtMask doubtful (Doubles sine)
{
    return _mm256_movemask_pd (_mm256_cmp_pd (midpointDistance (sine), _mm256_set1_pd (rotationError), _CMP_LE_OQ));
}
[[gnu::always_inline]] inline DoubtMask eitherDoubtful (Doubles a, Doubles b)
{
    const __m256d nearer = _mm256_min_pd (midpointDistance (a), midpointDistance (b));
    return _mm256_movemask_pd (_mm256_cmp_pd (nearer, _mm256_set1_pd (rotationError), _CMP_LE_OQ));
}

#include "dsp/PartialBankChunk.inl"
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Eight partials to a register; AVX-512's 64-bit multiply serves the random
// generator, and its comparisons give bit masks to test at once.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma,avx512f,avx512dq,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f,avx512dq,avx512vl")
#endif
namespace avx512
{
constexpr int lanes = 8;
#include "dsp/PartialBankVectors.inl"
using DoubtMask = __mmask8;

// Twice the framework's nextFloat, converted from the integer in one rounding.
[[gnu::always_inline]] inline Floats drawTwice (Vectors<lanes>::Words state)
{
    const Floats value = _mm512_cvtepu64_ps ((__m512i)(state >> 16)) * 0x1p-31f;
    return _mm256_min_ps (value, _mm256_set1_ps (twiceLargestUnitFloat));
}
[[gnu::always_inline]] inline Floats atLeast (Floats a, Floats b) { return _mm256_max_ps (a, b); }
[[gnu::always_inline]] inline Floats atMost (Floats a, Floats b) { return _mm256_min_ps (a, b); }
[[gnu::always_inline]] inline void rotate (Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
{
    const Doubles turnedSin = _mm512_fmadd_pd (sine, stepCos, cosine * stepSin);
    cosine = _mm512_fmsub_pd (cosine, stepCos, sine * stepSin);
    sine = turnedSin;
}

// The signed distance from the midpoint (see midpointDistance); one
// three-way logic operation forms the midpoint.
[[gnu::always_inline]] inline __m512d fromMidpoint (Doubles sine)
{
    const __m512i midpoint = _mm512_ternarylogic_epi64 ((__m512i)sine, _mm512_set1_epi64 (static_cast<long long> (keptMantissaBits)),
                                                        _mm512_set1_epi64 (static_cast<long long> (halfFloatStep)), 0xea);
    return sine - (Doubles)midpoint;
}
[[gnu::always_inline]] inline DoubtMask doubtful (Doubles sine)
{
    return _mm512_cmp_pd_mask (_mm512_abs_pd (fromMidpoint (sine)), _mm512_set1_pd (rotationError), _CMP_LE_OQ);
}
// The smaller magnitude of the two in one instruction.
[[gnu::always_inline]] inline DoubtMask eitherDoubtful (Doubles a, Doubles b)
{
    constexpr int smallerMagnitudeSignCleared = 0x0a;
    const __m512d nearer = _mm512_range_pd (fromMidpoint (a), fromMidpoint (b), smallerMagnitudeSignCleared);
    return _mm512_cmp_pd_mask (nearer, _mm512_set1_pd (rotationError), _CMP_LE_OQ);
}

#include "dsp/PartialBankChunk.inl"
} // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
} // namespace

bool PartialBank::isAvailable (InstructionSet set)
{
    switch (set)
    {
        case InstructionSet::avx512:
            return isAvailable (InstructionSet::avx2) && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
                && __builtin_cpu_supports ("avx512vl");
        case InstructionSet::avx2: return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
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
}

void PartialBank::setBlock (const Block& block, int glideSteps)
{
    active = std::clamp (block.active, 0, numPartials);
    bool gainsMove = false;
    for (std::size_t p = 0; p < numPartials; ++p)
    {
        const bool sounds = p < static_cast<std::size_t> (active);
        const float target = sounds ? block.gain[p] : 0.0f;
        gainsMove = gainsMove || target != targetGain[p];
        targetGain[p] = target;
        // Silent partials are silent at once; not every build steps their lanes.
        if (! sounds)
            gain[p] = 0.0f;
        step[p] = sounds ? block.step : 0.0f;

        // Each rotation follows its increment; silent partials turn by 0.
        const double left = sounds ? block.incrementL[p] : 0.0;
        const double right = sounds ? block.incrementR[p] : 0.0;
        if (left != incrementL[p])
        {
            incrementL[p] = left;
            stepSinL[p] = std::sin (left * trueTwoPi);
            stepCosL[p] = std::cos (left * trueTwoPi);
        }
        if (right != incrementR[p])
        {
            incrementR[p] = right;
            stepSinR[p] = std::sin (right * trueTwoPi);
            stepCosR[p] = std::cos (right * trueTwoPi);
        }
    }

    if (glideSteps <= 0)
    {
        finishGlide();
        return;
    }
    if (! gainsMove)
        return;
    for (std::size_t p = 0; p < numPartials; ++p)
        gainStep[p] = (targetGain[p] - gain[p]) / static_cast<float> (glideSteps);
    glideRemaining = glideSteps;
}

void PartialBank::finishGlide()
{
    gain = targetGain;
    gainStep.fill (0.0f);
    glideRemaining = 0;
}

// Back onto the sines of the exact phases, which the rotations only approximate.
void PartialBank::anchor()
{
    for (std::size_t p = 0; p < static_cast<std::size_t> (active); ++p)
    {
        sinL[p] = std::sin (phaseL[p] * twoPi);
        cosL[p] = std::cos (phaseL[p] * twoPi);
        sinR[p] = std::sin (phaseR[p] * twoPi);
        cosR[p] = std::cos (phaseR[p] * twoPi);
    }
}

void PartialBank::render (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;
    if (active <= 0)
    {
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
        return;
    }

    alignas (64) std::array<std::uint64_t, numPartials> seed {};
    const Partials partials { seed.data(), drift.data(), gain.data(), gainStep.data(), step.data(), phaseL.data(),
                              phaseR.data(), incrementL.data(), incrementR.data(), sinL.data(), cosL.data(),
                              sinR.data(), cosR.data(), stepSinL.data(), stepCosL.data(), stepSinR.data(),
                              stepCosR.data(), jumps[static_cast<std::size_t> (active)] };

    alignas (64) float products[2][maxChunk][numPartials];
    Doubts doubts;

    for (int done = 0; done < numSamples;)
    {
        if (samplesSinceAnchor >= anchorInterval)
        {
            anchor();
            samplesSinceAnchor = 0;
        }

        // At the chunk's sample i, partial p takes the generator's (i * active + p + 1)-th draw.
        const auto chunkSeed = random.getState();
        for (std::size_t p = 0; p < static_cast<std::size_t> (active); ++p)
            seed[p] = (chunkSeed * jumps[p + 1].multiplier + jumps[p + 1].increment) & seedMask;

        // A glide's last sample lands on the targets exactly; the samples before it step.
        if (glideRemaining == 1)
            finishGlide();
        const bool gliding = glideRemaining > 1;
        const int count = std::min ({ numSamples - done, maxChunk, anchorInterval - samplesSinceAnchor, gliding ? glideRemaining - 1 : maxChunk });
        float* const chunkLeft = left + done;
        float* const chunkRight = right + done;
        switch (instructionSet)
        {
            case InstructionSet::avx512: avx512::renderChunk (partials, active, gliding, products[0], products[1], doubts, chunkLeft, chunkRight, count); break;
            case InstructionSet::avx2: avx2::renderChunk (partials, active, gliding, products[0], products[1], doubts, chunkLeft, chunkRight, count); break;
            case InstructionSet::sse2: sse2::renderChunk (partials, active, gliding, products[0], products[1], doubts, chunkLeft, chunkRight, count); break;
        }
        if (gliding)
            glideRemaining -= count;

        random.skip (static_cast<std::uint64_t> (count) * static_cast<std::uint64_t> (active));
        done += count;
        samplesSinceAnchor += count;
    }
}

} // namespace zel
