#pragma once

#include "dsp/PartialBank.h"

#include <cstdint>

// Between the partial bank and its kernel: PartialBankKernel.cpp is compiled once for each
// instruction set, with that set's flags, into a namespace named after the set; the bank
// keeps a pointer to one build's renderChunk, chosen when the bank is made.
namespace zel::partial_bank
{
// Deliberately not the full-precision 2π: the instrument's sound is defined with this constant.
constexpr double twoPi = 6.28318530718;

constexpr std::uint64_t seedMask = Random48::mask;

// Advances the generator by some number of draws in one multiply-add.
struct Jump
{
    std::uint64_t multiplier;
    std::uint64_t increment;
};

// Every quantity a kernel reads or writes, one entry per partial, each array 64-byte aligned.
struct Partials
{
    std::uint64_t* seed; // each partial's generator state before its first draw of the chunk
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

// Each build's renderChunk works out up to PartialBank::maxChunk samples of the first
// `active` partials: their drift walks, oscillators and gains (stepping while `gliding`),
// and writes the sums of their products into left and right.
namespace baseline
{
void renderChunk (const Partials& partials, int active, bool gliding, float* left, float* right, int numSamples);
}

#if defined(__x86_64__)
namespace avx2
{
void renderChunk (const Partials& partials, int active, bool gliding, float* left, float* right, int numSamples);
}
namespace avx512
{
void renderChunk (const Partials& partials, int active, bool gliding, float* left, float* right, int numSamples);
}
#endif
} // namespace zel::partial_bank
