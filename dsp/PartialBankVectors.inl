// The vector helpers of one instruction set's build of the partial bank:
// PartialBank.cpp includes this first inside the namespace of each set, which
// provides `lanes`, so that every helper is compiled for that set. Not a
// header.

using Doubles = Vectors<lanes>::Doubles;
using Floats = Vectors<lanes>::Floats;
using Words = Vectors<lanes>::Words;
constexpr auto width = static_cast<std::size_t> (lanes);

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

// Twice the framework's nextFloat for a state already advanced: bits 16 to 47
// as an unsigned value, correctly rounded to float, scaled into [0, 2). The
// scaling by a power of two is exact, so this is 2r to the bit.
[[gnu::always_inline]] inline Floats twiceUnitFloats (Words state)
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
[[gnu::always_inline]] inline void rotateSeparately (Doubles& sine, Doubles& cosine, Doubles stepSin, Doubles stepCos)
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
[[gnu::always_inline]] inline Doubles midpointDistance (Doubles sine)
{
    constexpr std::uint64_t magnitudeBits = ~(std::uint64_t { 1 } << 63);
    const auto bits = (Words)sine;
    const auto midpoint = (Doubles)((bits & keptMantissaBits) | halfFloatStep);
    return (Doubles)((Words)(sine - midpoint) & magnitudeBits);
}

// Columns of floats turned into rows.
template <typename Floats>
[[gnu::always_inline]] inline void transpose (Floats (&rows)[4])
{
    const Floats ab01 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 1, 5);
    const Floats cd01 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 1, 5);
    const Floats ab23 = __builtin_shufflevector (rows[0], rows[1], 2, 6, 3, 7);
    const Floats cd23 = __builtin_shufflevector (rows[2], rows[3], 2, 6, 3, 7);
    rows[0] = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
    rows[1] = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
    rows[2] = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
    rows[3] = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
}

template <typename Floats>
[[gnu::always_inline]] inline void transpose (Floats (&rows)[8])
{
    Floats pairs[8], quads[8];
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
