#include "dsp/PartialBank.h"
#include "dsp/PartialBankKernel.h"

#include <algorithm>
#include <cmath>

namespace zel
{

namespace
{
// The rotations turn by a true 2π per whole phase. At a wrap the phase sum loses 1
// and its sine's argument twoPi, a hair more than a true turn; the two therefore
// never part by more than that hair (4.2e-13), whatever the number of wraps.
constexpr double trueTwoPi = 6.283185307179586476925;

// The rotations are re-anchored on the exact phases after this many samples (see rotationError
// in PartialBankTraits.h).
constexpr int anchorInterval = 4096;

// jumps[k] advances the generator by k draws in one multiply-add.
constexpr std::array<partial_bank::Jump, PartialBank::numPartials + 1> makeJumps()
{
    std::array<partial_bank::Jump, PartialBank::numPartials + 1> jumps {};
    jumps[0] = { 1, 0 };
    for (std::size_t k = 1; k < jumps.size(); ++k)
        jumps[k] = { (jumps[k - 1].multiplier * Random48::multiplier) & partial_bank::seedMask,
                     (jumps[k - 1].increment * Random48::multiplier + Random48::increment) & partial_bank::seedMask };
    return jumps;
}
constexpr auto jumps = makeJumps();

auto kernelFor (PartialBank::InstructionSet set)
{
    switch (set)
    {
#if defined(__x86_64__)
        case PartialBank::InstructionSet::avx512: return partial_bank::avx512::renderChunk;
        case PartialBank::InstructionSet::avx2: return partial_bank::avx2::renderChunk;
#else
        case PartialBank::InstructionSet::avx512:
        case PartialBank::InstructionSet::avx2:
#endif
        case PartialBank::InstructionSet::baseline: break;
    }
    return partial_bank::baseline::renderChunk;
}
} // namespace

bool PartialBank::isAvailable (InstructionSet set)
{
    switch (set)
    {
#if defined(__x86_64__)
        case InstructionSet::avx512:
            return isAvailable (InstructionSet::avx2) && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
                && __builtin_cpu_supports ("avx512vl");
        case InstructionSet::avx2: return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
        case InstructionSet::avx512:
        case InstructionSet::avx2: return false;
#endif
        case InstructionSet::baseline: return true;
    }
    return false;
}

PartialBank::InstructionSet PartialBank::fastestAvailable()
{
    for (auto set : { InstructionSet::avx512, InstructionSet::avx2 })
        if (isAvailable (set))
            return set;
    return InstructionSet::baseline;
}

PartialBank::PartialBank (InstructionSet set) : renderChunk (kernelFor (isAvailable (set) ? set : InstructionSet::baseline)) {}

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
        sinL[p] = std::sin (phaseL[p] * partial_bank::twoPi);
        cosL[p] = std::cos (phaseL[p] * partial_bank::twoPi);
        sinR[p] = std::sin (phaseR[p] * partial_bank::twoPi);
        cosR[p] = std::cos (phaseR[p] * partial_bank::twoPi);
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
        sinL[p] = std::sin (phaseL[p] * partial_bank::twoPi);
        cosL[p] = std::cos (phaseL[p] * partial_bank::twoPi);
        sinR[p] = std::sin (phaseR[p] * partial_bank::twoPi);
        cosR[p] = std::cos (phaseR[p] * partial_bank::twoPi);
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
    const partial_bank::Partials partials { seed.data(), drift.data(), gain.data(), gainStep.data(), step.data(), phaseL.data(),
                                            phaseR.data(), incrementL.data(), incrementR.data(), sinL.data(), cosL.data(),
                                            sinR.data(), cosR.data(), stepSinL.data(), stepCosL.data(), stepSinR.data(),
                                            stepCosR.data(), jumps[static_cast<std::size_t> (active)] };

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
            seed[p] = (chunkSeed * jumps[p + 1].multiplier + jumps[p + 1].increment) & partial_bank::seedMask;

        // A glide's last sample lands on the targets exactly; the samples before it step.
        if (glideRemaining == 1)
            finishGlide();
        const bool gliding = glideRemaining > 1;
        const int count = std::min ({ numSamples - done, maxChunk, anchorInterval - samplesSinceAnchor, gliding ? glideRemaining - 1 : maxChunk });
        renderChunk (partials, active, gliding, left + done, right + done, count);
        if (gliding)
            glideRemaining -= count;

        random.skip (static_cast<std::uint64_t> (count) * static_cast<std::uint64_t> (active));
        done += count;
        samplesSinceAnchor += count;
    }
}

} // namespace zel
