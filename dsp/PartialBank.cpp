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
// they stay within about 1.2e-12 of the sines of the phase sums, and
// rotationError bounds that with room to spare.
constexpr int anchorInterval = 1024;
constexpr double rotationError = 1e-11;

constexpr int lanes = 4;
constexpr int maxGroups = PartialBank::numPartials / lanes;

using Doubles = double __attribute__((vector_size(lanes * sizeof(double))));
using Floats = float __attribute__((vector_size(lanes * sizeof(float))));
using Words = std::uint64_t __attribute__((vector_size(lanes * sizeof(std::uint64_t))));
using FloatMask = std::int32_t __attribute__((vector_size(lanes * sizeof(std::int32_t))));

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

// The helpers are always inlined: each build of the kernel then gets them
// compiled for its own instruction set.
template <typename Vector, typename Scalar>
[[gnu::always_inline]] inline Vector load(const Scalar* source)
{
    Vector v;
    std::memcpy(&v, source, sizeof(v));
    return v;
}

template <typename Vector, typename Scalar>
[[gnu::always_inline]] inline void store(Scalar* destination, Vector v)
{
    std::memcpy(destination, &v, sizeof(v));
}

// The framework's nextFloat for a state already advanced: bits 16 to 47 as an
// unsigned value, correctly rounded to float, scaled into [0, 1).
[[gnu::always_inline]] inline Floats unitFloats(Words state)
{
    // Exact conversion to double through the exponent of 2^52, then one rounding to float.
    const Words bits = (state >> 16) | 0x4330000000000000ULL;
    const Doubles exact = (Doubles)bits - 0x1p52;
    const Floats value = __builtin_convertvector(exact, Floats) * 0x1p-32f;
    const Floats largest = Floats {} + 0.99999988f;
    return value < largest ? value : largest;
}

// One sample's turn of each oscillator.
[[gnu::always_inline]] inline void rotate(Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
{
    const Doubles turnedSin = sine * stepCos + cosine * stepSin;
    cosine = cosine * stepCos - sine * stepSin;
    sine = turnedSin;
}

// The sines as floats, exactly as float(std::sin(phase * twoPi)) would give them.
// The rotations are within rotationError of the true sine; wherever that leaves
// the float rounding in doubt, the C library settles it.
[[gnu::always_inline]] inline Floats exactSines(Doubles sines, Doubles phases)
{
    Floats rounded = __builtin_convertvector(sines, Floats);
    const FloatMask inDoubt = __builtin_convertvector(sines - rotationError, Floats)
                              != __builtin_convertvector(sines + rotationError, Floats);
    if (__builtin_ia32_movmskps((Floats)inDoubt) != 0)
        for (int lane = 0; lane < lanes; ++lane)
            if (inDoubt[lane] != 0)
                rounded[lane] = static_cast<float>(std::sin(phases[lane] * twoPi));
    return rounded;
}

struct Group
{
    Words seed;
    Words seedMultiplier;
    Words seedIncrement;
    Floats drift, gain, step;
    Doubles phaseL, phaseR, incrementL, incrementR;
    Doubles sinL, cosL, sinR, cosR;
    Doubles stepSinL, stepCosL, stepSinR, stepCosR;
};

using Products = float (*)[PartialBank::numPartials];

// Each partial's level for every sample of the chunk: the random walk of its
// drift, then its fixed gain. Every group's generator and drift stay in registers,
// and the groups' chains interleave.
template <std::size_t numGroups>
[[gnu::always_inline]] inline void renderLevels(Group* groups, Products levels, int numSamples)
{
    const Floats zero {};
    const Floats one = zero + 1.0f;
    const Words seedMultiplier = groups[0].seedMultiplier;
    const Words seedIncrement = groups[0].seedIncrement;

    Words seed[numGroups];
    Floats drift[numGroups];
    for (std::size_t n = 0; n < numGroups; ++n)
    {
        seed[n] = groups[n].seed;
        drift[n] = groups[n].drift;
    }

    for (int i = 0; i < numSamples; ++i)
        for (std::size_t n = 0; n < numGroups; ++n)
        {
            const Floats r = unitFloats(seed[n]);
            seed[n] = (seed[n] * seedMultiplier + seedIncrement) & seedMask;

            // Silent partials take a step of exactly 0 and keep their drift. A drift
            // is never -0, so limiting from below by "greater than 0" is exact.
            const Floats moved = drift[n] + (2.0f * r - 1.0f) * groups[n].step;
            const Floats raised = moved > zero ? moved : zero;
            drift[n] = raised < one ? raised : one;
            store(&levels[i][static_cast<int>(n) * lanes], (drift[n] * 0.65f + 0.35f) * groups[n].gain);
        }

    for (std::size_t n = 0; n < numGroups; ++n)
    {
        groups[n].seed = seed[n];
        groups[n].drift = drift[n];
    }
}

// One group's oscillators through the chunk, each sine times its partial's level
// (read from, and then overwritten in, productsR).
[[gnu::always_inline]] inline void renderOscillators(Group& group, int firstPartial, Products productsL, Products productsR, int numSamples)
{
    const Doubles wholeTurn = Doubles {} + 1.0;
    const Doubles incrementL = group.incrementL, incrementR = group.incrementR;
    const Doubles stepSinL = group.stepSinL, stepCosL = group.stepCosL;
    const Doubles stepSinR = group.stepSinR, stepCosR = group.stepCosR;
    Doubles phaseL = group.phaseL, phaseR = group.phaseR;
    Doubles sinL = group.sinL, cosL = group.cosL, sinR = group.sinR, cosR = group.cosR;

    for (int i = 0; i < numSamples; ++i)
    {
        phaseL += incrementL;
        phaseR += incrementR;
        phaseL = phaseL >= wholeTurn ? phaseL - 1.0 : phaseL;
        phaseR = phaseR >= wholeTurn ? phaseR - 1.0 : phaseR;

        rotate(sinL, cosL, stepSinL, stepCosL);
        rotate(sinR, cosR, stepSinR, stepCosR);

        const Floats amp = load<Floats>(&productsR[i][firstPartial]);
        store(&productsL[i][firstPartial], amp * exactSines(sinL, phaseL));
        store(&productsR[i][firstPartial], amp * exactSines(sinR, phaseR));
    }

    group.phaseL = phaseL;
    group.phaseR = phaseR;
    group.sinL = sinL;
    group.cosL = cosL;
    group.sinR = sinR;
    group.cosR = cosR;
}

// Each sample's products added from partial 0 up, as a sample-by-sample sum adds
// them; four samples at a time, each partial's four products gathered by a
// transpose. Silent partials' products are exactly 0 and change no sum, so whole
// groups are added.
[[gnu::always_inline]] inline void sumInPartialOrder(Products products, int numGroups, float* sums, int numSamples)
{
    int i = 0;
    for (; i + lanes <= numSamples; i += lanes)
    {
        Floats sum {};
        for (int n = 0; n < numGroups; ++n)
        {
            const int first = n * lanes;
            const auto a = load<Floats>(&products[i][first]);
            const auto b = load<Floats>(&products[i + 1][first]);
            const auto c = load<Floats>(&products[i + 2][first]);
            const auto d = load<Floats>(&products[i + 3][first]);
            const Floats ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
            const Floats cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
            const Floats ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
            const Floats cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
            sum += __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5);
            sum += __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7);
            sum += __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5);
            sum += __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7);
        }
        store(sums + i, sum);
    }

    for (; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (int p = 0; p < numGroups * lanes; ++p)
            sum += products[i][p];
        sums[i] = sum;
    }
}

// Up to sixteen partials, four to a group, over one chunk, into the sums of
// their products. Inlined into one function per instruction set; every one
// gives the same bits.
[[gnu::always_inline]] inline void renderGroups(Group* groups, int numGroups, Products productsL, Products productsR, float* left,
                                                float* right, int numSamples)
{
    switch (numGroups)
    {
        case 1: renderLevels<1>(groups, productsR, numSamples); break;
        case 2: renderLevels<2>(groups, productsR, numSamples); break;
        case 3: renderLevels<3>(groups, productsR, numSamples); break;
        default: renderLevels<4>(groups, productsR, numSamples); break;
    }
    for (int n = 0; n < numGroups; ++n)
        renderOscillators(groups[n], n * lanes, productsL, productsR, numSamples);

    sumInPartialOrder(productsL, numGroups, left, numSamples);
    sumInPartialOrder(productsR, numGroups, right, numSamples);
}

void renderGroupsSse2(Group* groups, int numGroups, Products productsL, Products productsR, float* left, float* right, int numSamples)
{
    renderGroups(groups, numGroups, productsL, productsR, left, right, numSamples);
}

__attribute__((target("avx2"))) void renderGroupsAvx2(Group* groups, int numGroups, Products productsL, Products productsR, float* left,
                                                      float* right, int numSamples)
{
    renderGroups(groups, numGroups, productsL, productsR, left, right, numSamples);
}

// AVX-512's 64-bit multiply serves the random generator.
__attribute__((target("avx2,avx512f,avx512dq,avx512vl"))) void renderGroupsAvx512(Group* groups, int numGroups, Products productsL,
                                                                                  Products productsR, float* left, float* right,
                                                                                  int numSamples)
{
    renderGroups(groups, numGroups, productsL, productsR, left, right, numSamples);
}

// Back onto the sines of the exact phases, which the rotations only approximate.
void anchor(Group& g)
{
    for (int lane = 0; lane < lanes; ++lane)
    {
        g.sinL[lane] = std::sin(g.phaseL[lane] * twoPi);
        g.cosL[lane] = std::cos(g.phaseL[lane] * twoPi);
        g.sinR[lane] = std::sin(g.phaseR[lane] * twoPi);
        g.cosR[lane] = std::cos(g.phaseR[lane] * twoPi);
    }
}
} // namespace

bool PartialBank::isAvailable(InstructionSet set)
{
    switch (set)
    {
        case InstructionSet::avx512:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
                   && __builtin_cpu_supports("avx512vl");
        case InstructionSet::avx2: return __builtin_cpu_supports("avx2");
        case InstructionSet::sse2: return true;
    }
    return false;
}

PartialBank::InstructionSet PartialBank::fastestAvailable()
{
    for (auto set : { InstructionSet::avx512, InstructionSet::avx2 })
        if (isAvailable(set))
            return set;
    return InstructionSet::sse2;
}

PartialBank::PartialBank(InstructionSet set) : instructionSet(isAvailable(set) ? set : InstructionSet::sse2) {}

void PartialBank::start(std::int64_t seed)
{
    random.setSeed(seed);
    for (std::size_t p = 0; p < numPartials; ++p)
    {
        phaseL[p] = random.nextDouble();
        phaseR[p] = random.nextDouble();
        drift[p] = random.nextFloat();
    }
    for (std::size_t p = 0; p < numPartials; ++p)
    {
        sinL[p] = std::sin(phaseL[p] * twoPi);
        cosL[p] = std::cos(phaseL[p] * twoPi);
        sinR[p] = std::sin(phaseR[p] * twoPi);
        cosR[p] = std::cos(phaseR[p] * twoPi);
    }
    samplesSinceAnchor = 0;
    stepsKnown = false;
}

void PartialBank::updateSteps(const Block& block)
{
    for (std::size_t p = 0; p < numPartials; ++p)
    {
        if (! stepsKnown || block.incrementL[p] != stepIncrementL[p])
        {
            stepIncrementL[p] = block.incrementL[p];
            stepSinL[p] = std::sin(block.incrementL[p] * trueTwoPi);
            stepCosL[p] = std::cos(block.incrementL[p] * trueTwoPi);
        }
        if (! stepsKnown || block.incrementR[p] != stepIncrementR[p])
        {
            stepIncrementR[p] = block.incrementR[p];
            stepSinR[p] = std::sin(block.incrementR[p] * trueTwoPi);
            stepCosR[p] = std::cos(block.incrementR[p] * trueTwoPi);
        }
    }
    stepsKnown = true;
}

void PartialBank::render(const Block& block, float* left, float* right, int numSamples)
{
    const int active = block.active;
    if (numSamples <= 0)
        return;
    if (active <= 0)
    {
        std::fill(left, left + numSamples, 0.0f);
        std::fill(right, right + numSamples, 0.0f);
        return;
    }

    updateSteps(block);

    const int numGroups = (active + lanes - 1) / lanes;
    const auto blockSeed = random.getState();
    const auto& perSample = jumps[static_cast<std::size_t>(active)];

    Group groups[maxGroups];
    for (int n = 0; n < numGroups; ++n)
    {
        auto& g = groups[n];
        const auto first = static_cast<std::size_t>(n * lanes);
        for (int lane = 0; lane < lanes; ++lane)
        {
            // At sample i, partial p takes the generator's (i * active + p + 1)-th draw.
            const int p = std::min(n * lanes + lane, active - 1);
            const auto& offset = jumps[static_cast<std::size_t>(p + 1)];
            g.seed[lane] = (blockSeed * offset.multiplier + offset.increment) & seedMask;
            g.step[lane] = n * lanes + lane < active ? block.step : 0.0f;
        }
        g.seedMultiplier = Words {} + perSample.multiplier;
        g.seedIncrement = Words {} + perSample.increment;
        g.drift = load<Floats>(&drift[first]);
        g.gain = load<Floats>(&block.gain[first]);
        g.phaseL = load<Doubles>(&phaseL[first]);
        g.phaseR = load<Doubles>(&phaseR[first]);
        g.incrementL = load<Doubles>(&block.incrementL[first]);
        g.incrementR = load<Doubles>(&block.incrementR[first]);
        g.sinL = load<Doubles>(&sinL[first]);
        g.cosL = load<Doubles>(&cosL[first]);
        g.sinR = load<Doubles>(&sinR[first]);
        g.cosR = load<Doubles>(&cosR[first]);
        g.stepSinL = load<Doubles>(&stepSinL[first]);
        g.stepCosL = load<Doubles>(&stepCosL[first]);
        g.stepSinR = load<Doubles>(&stepSinR[first]);
        g.stepCosR = load<Doubles>(&stepCosR[first]);
    }

    float productsL[maxChunk][numPartials];
    float productsR[maxChunk][numPartials];

    for (int done = 0; done < numSamples;)
    {
        if (samplesSinceAnchor >= anchorInterval)
        {
            for (int n = 0; n < numGroups; ++n)
                anchor(groups[n]);
            samplesSinceAnchor = 0;
        }

        const int count = std::min({ numSamples - done, maxChunk, anchorInterval - samplesSinceAnchor });
        float* const chunkLeft = left + done;
        float* const chunkRight = right + done;
        switch (instructionSet)
        {
            case InstructionSet::avx512: renderGroupsAvx512(groups, numGroups, productsL, productsR, chunkLeft, chunkRight, count); break;
            case InstructionSet::avx2: renderGroupsAvx2(groups, numGroups, productsL, productsR, chunkLeft, chunkRight, count); break;
            case InstructionSet::sse2: renderGroupsSse2(groups, numGroups, productsL, productsR, chunkLeft, chunkRight, count); break;
        }

        done += count;
        samplesSinceAnchor += count;
    }

    for (int n = 0; n < numGroups; ++n)
    {
        const auto& g = groups[n];
        const auto first = static_cast<std::size_t>(n * lanes);
        store(&drift[first], g.drift);
        store(&phaseL[first], g.phaseL);
        store(&phaseR[first], g.phaseR);
        store(&sinL[first], g.sinL);
        store(&cosL[first], g.cosL);
        store(&sinR[first], g.sinR);
        store(&cosR[first], g.cosR);
    }

    random.skip(static_cast<std::uint64_t>(numSamples) * static_cast<std::uint64_t>(active));
}

} // namespace zel
