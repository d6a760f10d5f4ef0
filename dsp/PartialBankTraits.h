#pragma once

#include "dsp/PartialBankKernel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

// What each instruction set does its own way in the partial bank's kernel. Only
// PartialBankKernel.cpp includes this, once per build; `Traits` is the widest set that
// build's flags enable. Everything here has internal linkage, so that no inline function
// compiled for one set can stand in for another build's at link time.
namespace zel::partial_bank
{
namespace
{
// Rotations drift from the exact sines by about one rounding per sample, and the
// phase sums' own roundings by as little; re-anchored every 4096 samples they stay
// within about 5e-12 of the sines of the phase sums, and rotationError bounds that
// with room to spare. It is half a power of two between float spacings (see
// midpointDistance).
constexpr double rotationError = 0x1p-36;

// A double's bits but those below a float's mantissa, and the bit that then marks
// the midpoint to the next float (see midpointDistance).
constexpr std::uint64_t keptMantissaBits = ~((std::uint64_t { 1 } << 29) - 1);
constexpr std::uint64_t halfFloatStep = std::uint64_t { 1 } << 28;

// Twice the framework's largest nextFloat, 1 - 2^-23.
constexpr float twiceLargestUnitFloat = 2.0f * 0.99999988f;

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

// A partial's arithmetic never looks at its neighbours, so the lane count changes
// how many partials run side by side and nothing else.
template <int laneCount>
struct VectorTypes
{
    typedef double Doubles __attribute__ ((vector_size (laneCount * sizeof (double))));
    typedef float Floats __attribute__ ((vector_size (laneCount * sizeof (float))));
    typedef std::uint64_t Words __attribute__ ((vector_size (laneCount * sizeof (std::uint64_t))));
};

template <int laneCount>
struct VectorMaths
{
    static constexpr int lanes = laneCount;
    static constexpr auto width = static_cast<std::size_t> (lanes);
    using Doubles = typename VectorTypes<laneCount>::Doubles;
    using Floats = typename VectorTypes<laneCount>::Floats;
    using Words = typename VectorTypes<laneCount>::Words;

    // Twice the framework's nextFloat for a state already advanced: bits 16 to 47
    // as an unsigned value, correctly rounded to float, scaled into [0, 2). The
    // scaling by a power of two is exact, so this is 2r to the bit.
    [[gnu::always_inline]] static Floats twiceUnitFloats (Words state)
    {
        // Exact conversion to double through the exponent of 2^52, then one rounding to float.
        const Words bits = (state >> 16) | 0x4330000000000000ULL;
        const Doubles exact = (Doubles)bits - 0x1p52;
        const Floats value = __builtin_convertvector(exact, Floats) * 0x1p-31f;
        const Floats largest = Floats {} + twiceLargestUnitFloat;
        return value < largest ? value : largest;
    }

    // One sample's turn of each oscillator. The rotations only approximate the
    // sines (see rotationError), so a build may fuse their multiply-adds.
    [[gnu::always_inline]] static void rotateSeparately (Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
    {
        const Doubles turnedSin = sine * stepCos + cosine * stepSin;
        cosine = cosine * stepCos - sine * stepSin;
        sine = turnedSin;
    }

    // How far a sine lies from a midpoint between two floats, where its rounding
    // to float would change. Keeping a double's sign, exponent and top 23 bits of
    // mantissa and setting the 24th gives the midpoint above its magnitude's float
    // below, which is the nearest one except next to a power of two, where the
    // floats below lie twice as dense. A midpoint there is a quarter of a spacing
    // away; with a rotationError of half a power of two, it is within reach only
    // where every sine of the binade is in doubt anyway. Tiny sines are always in
    // doubt.
    [[gnu::always_inline]] static Doubles midpointDistance (Doubles sine)
    {
        constexpr std::uint64_t magnitudeBits = ~(std::uint64_t { 1 } << 63);
        const auto bits = (Words)sine;
        const auto midpoint = (Doubles)((bits & keptMantissaBits) | halfFloatStep);
        return (Doubles)((Words)(sine - midpoint) & magnitudeBits);
    }
};

// Doubts as the vector comparisons give them, a word of ones per lane in doubt:
// plain vector code, for any processor the compiler can build for.
struct Generic : VectorMaths<4>
{
    static constexpr auto set = PartialBank::InstructionSet::baseline;
    using DoubtMask = Words;

    [[gnu::always_inline]] static bool any (DoubtMask mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }
    [[gnu::always_inline]] static bool inLane (DoubtMask mask, int lane) { return mask[lane] != 0; }

    [[gnu::always_inline]] static Floats drawTwice (Words state) { return twiceUnitFloats (state); }
    // a > b ? a : b and a < b ? a : b, as x86's instructions define them.
    [[gnu::always_inline]] static Floats atLeast (Floats a, Floats b) { return a > b ? a : b; }
    [[gnu::always_inline]] static Floats atMost (Floats a, Floats b) { return a < b ? a : b; }
    [[gnu::always_inline]] static void rotate (Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
    {
        rotateSeparately (sine, cosine, stepSin, stepCos);
    }
    [[gnu::always_inline]] static DoubtMask doubtful (Doubles sine) { return (DoubtMask)(midpointDistance (sine) <= rotationError); }
    [[gnu::always_inline]] static DoubtMask eitherDoubtful (Doubles a, Doubles b) { return doubtful (a) | doubtful (b); }
};

#if defined(__x86_64__)
// Doubts as bit masks, a bit per lane, as x86's comparisons give them.
struct LaneBits
{
    [[gnu::always_inline]] static bool any (int mask) { return mask != 0; }
    [[gnu::always_inline]] static bool inLane (int mask, int lane) { return ((mask >> lane) & 1) != 0; }
};

// x86-64's baseline.
struct Sse2 : VectorMaths<4>, LaneBits
{
    static constexpr auto set = PartialBank::InstructionSet::baseline;
    using DoubtMask = int;

    [[gnu::always_inline]] static Floats drawTwice (Words state) { return twiceUnitFloats (state); }
    // a > b ? a : b and a < b ? a : b, as the instructions define them.
    [[gnu::always_inline]] static Floats atLeast (Floats a, Floats b) { return _mm_max_ps (a, b); }
    [[gnu::always_inline]] static Floats atMost (Floats a, Floats b) { return _mm_min_ps (a, b); }
    [[gnu::always_inline]] static void rotate (Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
    {
        rotateSeparately (sine, cosine, stepSin, stepCos);
    }
    [[gnu::always_inline]] static DoubtMask doubtful (Doubles sine)
    {
        const auto distance = midpointDistance (sine);
        const __m128d limit = _mm_set1_pd (rotationError);
        return _mm_movemask_pd (_mm_cmple_pd (__builtin_shufflevector (distance, distance, 0, 1), limit))
            | _mm_movemask_pd (_mm_cmple_pd (__builtin_shufflevector (distance, distance, 2, 3), limit)) << 2;
    }
    [[gnu::always_inline]] static DoubtMask eitherDoubtful (Doubles a, Doubles b) { return doubtful (a) | doubtful (b); }
};
#endif

#if defined(__AVX2__) && defined(__FMA__)
struct Avx2 : VectorMaths<4>, LaneBits
{
    static constexpr auto set = PartialBank::InstructionSet::avx2;
    using DoubtMask = int;

    [[gnu::always_inline]] static Floats drawTwice (Words state) { return twiceUnitFloats (state); }
    [[gnu::always_inline]] static Floats atLeast (Floats a, Floats b) { return _mm_max_ps (a, b); }
    [[gnu::always_inline]] static Floats atMost (Floats a, Floats b) { return _mm_min_ps (a, b); }
    [[gnu::always_inline]] static void rotate (Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
    {
        const Doubles turnedSin = _mm256_fmadd_pd (sine, stepCos, cosine * stepSin);
        cosine = _mm256_fmsub_pd (cosine, stepCos, sine * stepSin);
        sine = turnedSin;
    }
    [[gnu::always_inline]] static DoubtMask doubtful (Doubles sine)
    {
        return _mm256_movemask_pd (_mm256_cmp_pd (midpointDistance (sine), _mm256_set1_pd (rotationError), _CMP_LE_OQ));
    }
    [[gnu::always_inline]] static DoubtMask eitherDoubtful (Doubles a, Doubles b)
    {
        const __m256d nearer = _mm256_min_pd (midpointDistance (a), midpointDistance (b));
        return _mm256_movemask_pd (_mm256_cmp_pd (nearer, _mm256_set1_pd (rotationError), _CMP_LE_OQ));
    }
};
#endif

#if defined(__AVX2__) && defined(__FMA__) && defined(__AVX512F__) && defined(__AVX512DQ__) && defined(__AVX512VL__)
// Eight partials to a register; AVX-512's 64-bit multiply serves the random
// generator, and its comparisons give bit masks to test at once.
struct Avx512 : VectorMaths<8>, LaneBits
{
    static constexpr auto set = PartialBank::InstructionSet::avx512;
    using DoubtMask = __mmask8;

    // Twice the framework's nextFloat, converted from the integer in one rounding.
    [[gnu::always_inline]] static Floats drawTwice (Words state)
    {
        const Floats value = _mm512_cvtepu64_ps ((__m512i)(state >> 16)) * 0x1p-31f;
        return _mm256_min_ps (value, _mm256_set1_ps (twiceLargestUnitFloat));
    }
    [[gnu::always_inline]] static Floats atLeast (Floats a, Floats b) { return _mm256_max_ps (a, b); }
    [[gnu::always_inline]] static Floats atMost (Floats a, Floats b) { return _mm256_min_ps (a, b); }
    [[gnu::always_inline]] static void rotate (Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
    {
        const Doubles turnedSin = _mm512_fmadd_pd (sine, stepCos, cosine * stepSin);
        cosine = _mm512_fmsub_pd (cosine, stepCos, sine * stepSin);
        sine = turnedSin;
    }

    // The signed distance from the midpoint (see midpointDistance); one
    // three-way logic operation forms the midpoint.
    [[gnu::always_inline]] static __m512d fromMidpoint (Doubles sine)
    {
        const __m512i midpoint = _mm512_ternarylogic_epi64 ((__m512i)sine, _mm512_set1_epi64 (static_cast<long long> (keptMantissaBits)),
                                                            _mm512_set1_epi64 (static_cast<long long> (halfFloatStep)), 0xea);
        return sine - (Doubles)midpoint;
    }
    [[gnu::always_inline]] static DoubtMask doubtful (Doubles sine)
    {
        return _mm512_cmp_pd_mask (_mm512_abs_pd (fromMidpoint (sine)), _mm512_set1_pd (rotationError), _CMP_LE_OQ);
    }
    // The smaller magnitude of the two in one instruction.
    [[gnu::always_inline]] static DoubtMask eitherDoubtful (Doubles a, Doubles b)
    {
        constexpr int smallerMagnitudeSignCleared = 0x0a;
        const __m512d nearer = _mm512_range_pd (fromMidpoint (a), fromMidpoint (b), smallerMagnitudeSignCleared);
        return _mm512_cmp_pd_mask (nearer, _mm512_set1_pd (rotationError), _CMP_LE_OQ);
    }
};
using Traits = Avx512;
#elif defined(__AVX2__) && defined(__FMA__)
using Traits = Avx2;
#elif defined(__x86_64__)
using Traits = Sse2;
#elif defined(__ARM_NEON) && defined(__aarch64__)
// Every AArch64 processor has these: a fused multiply-add for the rotations, and
// maximum and minimum in one instruction each (which differ from x86's only for
// NaNs and the order of zeros of both signs; drifts are neither, see the kernel).
struct Neon : Generic
{
    [[gnu::always_inline]] static Floats atLeast (Floats a, Floats b) { return vmaxq_f32 (a, b); }
    [[gnu::always_inline]] static Floats atMost (Floats a, Floats b) { return vminq_f32 (a, b); }
    [[gnu::always_inline]] static void rotate (Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
    {
        const Doubles crossSin = cosine * stepSin;
        const Doubles straightCos = cosine * stepCos;
        cosine = join (vfmsq_f64 (low (straightCos), low (sine), low (stepSin)), vfmsq_f64 (high (straightCos), high (sine), high (stepSin)));
        sine = join (vfmaq_f64 (low (crossSin), low (sine), low (stepCos)), vfmaq_f64 (high (crossSin), high (sine), high (stepCos)));
    }

private:
    [[gnu::always_inline]] static float64x2_t low (Doubles v) { return __builtin_shufflevector (v, v, 0, 1); }
    [[gnu::always_inline]] static float64x2_t high (Doubles v) { return __builtin_shufflevector (v, v, 2, 3); }
    [[gnu::always_inline]] static Doubles join (float64x2_t a, float64x2_t b) { return __builtin_shufflevector (a, b, 0, 1, 2, 3); }
};
using Traits = Neon;
#else
using Traits = Generic;
#endif
} // namespace
} // namespace zel::partial_bank
