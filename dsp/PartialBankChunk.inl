// One chunk of the partial bank, compiled once for each instruction set:
// PartialBank.cpp includes this last inside a namespace of its own per set,
// after the vector helpers and the primitives that set does its own way:
// drawTwice, atLeast, atMost, rotate, doubtful and eitherDoubtful. Not a
// header.

// The lanes of one side whose rounding is in doubt keep the level in their
// products and go on the list with their phases.
[[gnu::always_inline]] inline void noteDoubts (Doubts& doubts, float* products, int at, DoubtMask inDoubt, Floats amp, Doubles phase)
{
    for (int lane = 0; lane < lanes; ++lane)
        if (inLane (inDoubt, lane))
        {
            products[lane] = amp[lane];
            doubts.at[static_cast<std::size_t> (doubts.count)] = static_cast<std::uint16_t> (at + lane);
            doubts.phase[static_cast<std::size_t> (doubts.count)] = phase[lane];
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
                const Floats twiceR = drawTwice (chain);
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
            drift[n] = atMost (atLeast (moved, zero), one);
            if constexpr (gliding)
                gain[n] += gainStep[n];
            const Floats amp = (drift[n] * 0.65f + 0.35f) * gain[n];

            phaseL[n] += incrementL[n];
            phaseR[n] += incrementR[n];
            phaseL[n] = phaseL[n] >= wholeTurn ? phaseL[n] - 1.0 : phaseL[n];
            phaseR[n] = phaseR[n] >= wholeTurn ? phaseR[n] - 1.0 : phaseR[n];

            rotate (sinL[n], cosL[n], stepSinL[n], stepCosL[n]);
            rotate (sinR[n], cosR[n], stepSinR[n], stepCosR[n]);

            store (&productsL[i][at], amp * __builtin_convertvector(sinL[n], Floats));
            store (&productsR[i][at], amp * __builtin_convertvector(sinR[n], Floats));

            // Where the rotations leave the rounding to float in doubt, the C library settles it.
            if (any (eitherDoubtful (sinL[n], sinR[n]))) [[unlikely]]
            {
                const int index = i * PartialBank::numPartials + static_cast<int> (at);
                noteDoubts (doubts, &productsL[i][at], index, doubtful (sinL[n]), amp, phaseL[n]);
                noteDoubts (doubts, &productsR[i][at], productsPerChunk / 2 + index, doubtful (sinR[n]), amp, phaseR[n]);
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
[[gnu::always_inline]] inline void renderPartialsOfChunk (const Partials& s, int active, Products productsL, Products productsR, Doubts& doubts, int numSamples)
{
    int first = 0;
    for (; first + lanes < active; first += 2 * lanes)
        renderPartials<2, gliding> (s, first, productsL, productsR, doubts, numSamples);
    if (first < active)
        renderPartials<1, gliding> (s, first, productsL, productsR, doubts, numSamples);
}

// The active partials over one chunk, into the sums of their products: the
// drift steps of every partial first, then each group's walk and oscillators.
// Kept out of its caller, which is built for no particular set.
[[gnu::noinline]] void renderChunk (const Partials& s, int active, bool gliding, Products productsL, Products productsR, Doubts& doubts, float* left, float* right,
                                    int numSamples)
{
    static_assert (PartialBank::numPartials % (2 * lanes) == 0);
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
