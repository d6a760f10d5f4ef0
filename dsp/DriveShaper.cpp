#include "dsp/DriveShaper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zel
{

namespace
{
// Below this step the difference quotient would be mostly rounding noise, so
// tanh at the step's midpoint stands in for the mean.
constexpr double antiAliasingThreshold = 1e-6;

constexpr double halfLn2 = 0.34657359027997265471;
// ln 2 in two parts: n * ln2Hi is exact for every n the exponential below meets,
// so the reduced argument loses nothing to cancellation.
constexpr double ln2Hi = 6.93147180369123816490e-01;
constexpr double ln2Lo = 1.90821492927058770002e-10;
constexpr double log2e = 1.44269504088896338700;
// sqrt 2 in two parts: s - sqrt2Hi is exact for s in [1, 2].
constexpr double sqrt2Hi = 1.41421356237309514547;
constexpr double sqrt2Lo = -9.66729331345291303e-17;

// 1.5 * 2^52: adding it rounds anything of magnitude below 2^51 to an integer,
// which then sits in the low bits of the sum's representation.
constexpr double roundingShift = 6755399441055744.0;

// e^-80 is some 20 orders of magnitude below an ulp of 40 - ln 2, so clamping
// the exponent here changes no result and keeps 2^n a normal number.
constexpr double lowestExponent = -80.0;

// The polynomials below are near-minimax fits (Chebyshev interpolation at 50
// digits, rounded to double), evaluated by Estrin's scheme in independent pairs
// of terms rather than by Horner's: a dependency chain a third as long, so the
// processor overlaps far more of neighbouring samples' work.

// e^x for x in [-80, 0], as 2^n e^r with |r| <= ln 2 / 2 and
// e^r = 1 + r + r^2 P(r), P fitted to within 2e-17 relative of e^r. The scale
// 2^n is built from n's bits rather than asked of the library, so the whole
// stays vectorisable.
inline double expOfNonPositive (double x)
{
    const double shifted = x * log2e + roundingShift;
    const double n = shifted - roundingShift;
    const double r = (x - n * ln2Hi) - n * ln2Lo;

    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const double p01 = 0.50000000000000011 + r * 0.16666666666666669;
    const double p23 = 0.041666666666624164 + r * 0.008333333333330065;
    const double p45 = 0.0013888888917196719 + r * 0.00019841269863040545;
    const double p67 = 2.4801521322368692e-05 + r * 2.7557268480310024e-06;
    const double p89 = 2.7620075879983367e-07 + r * 2.5100375832561234e-08;
    const double p = (p01 + r2 * p23) + r4 * (p45 + r2 * p67) + r8 * p89;
    const double expR = 1.0 + (r + r2 * p);

    // n's two's complement sits in the low bits of `shifted`; moving it into the
    // exponent field and adding the bias gives 2^n.
    std::uint64_t shiftedBits;
    std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
    const std::uint64_t scaleBits = (shiftedBits << 52) + (std::uint64_t { 1023 } << 52);
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return expR * scale;
}

// ln cosh(u) = |u| - ln 2 + ln s, s = 1 + e^(-2|u|) in [1, 2], where cosh itself
// would overflow. ln s = ln sqrt(2) + 2 atanh(z), z = (s - sqrt 2) / (s + sqrt 2),
// |z| <= 0.172, and 2 atanh(z) = 2z + z^3 Q(z^2), Q fitted to within 1e-17 of
// the result. Centring on sqrt 2 covers all of [1, 2] without a branch, which
// would stop the loop from vectorising. t is e^(-2|u|), or next to nothing for
// large |u|.
inline double logCoshFrom (double u, double t)
{
    const double s = 1.0 + t;
    // Exactly what rounding 1 + t dropped.
    const double sError = t - (s - 1.0);

    const double z = (((s - sqrt2Hi) - sqrt2Lo) + sError) / (s + sqrt2Hi);
    const double w = z * z;
    const double w2 = w * w;
    const double w4 = w2 * w2;
    const double q01 = 0.66666666666666696 + w * 0.39999999999899505;
    const double q23 = 0.28571428625975487 + w * 0.22222211134795081;
    const double q45 = 0.18182889125261723 + w * 0.15331721600556042;
    const double q = (q01 + w2 * q23) + w4 * (q45 + w2 * 0.14616449685043406);
    return (std::abs (u) - halfLn2) + (2.0 * z + (z * w) * q);
}

// u and result must not overlap.
inline void logCoshInto (const double* u, double* result, int count)
{
    // Three short loops rather than one long one: next to the rest, the compiler
    // branches around the work it can fold for a clamped exponent and vectorises
    // nothing; and short bodies let more samples be in flight at once.
    for (int i = 0; i < count; ++i)
        result[i] = std::max (-2.0 * std::abs (u[i]), lowestExponent);

    for (int i = 0; i < count; ++i)
        result[i] = expOfNonPositive (result[i]);

    for (int i = 0; i < count; ++i)
        result[i] = logCoshFrom (u[i], result[i]);
}
} // namespace

namespace
{
double readAtRunTime (float value)
{
    const volatile float stored = value;
    return static_cast<double> (stored);
}
} // namespace

DriveShaper::DriveShaper (float newBias)
    : bias (readAtRunTime (newBias)),
      tanhBias (std::tanh (bias)),
      lastGain (std::numeric_limits<float>::quiet_NaN()),
      lastMidpoint (std::numeric_limits<double>::quiet_NaN())
{
    clearHistory();
}

std::size_t DriveShaper::slotFor (int channel)
{
    return static_cast<std::size_t> (std::clamp (channel, 0, numSlots - 1));
}

void DriveShaper::logCosh (const double* u, double* result, int count)
{
    logCoshInto (u, result, count);
}

void DriveShaper::clearHistory()
{
    logCoshInto (&bias, &restAntiderivative, 1);
    for (auto& slot : history)
        slot = { bias, restAntiderivative };
}

bool DriveShaper::isAtRest() const
{
    return std::all_of (history.begin(), history.end(), [this] (const History& slot) {
        return slot.previousInput == bias && slot.previousAntiderivative == restAntiderivative;
    });
}

void DriveShaper::process (int channel, float* samples, const float* gains, int numSamples)
{
    auto& slot = history[slotFor (channel)];
    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk (samples + start, gains + start, std::min (chunkSize, numSamples - start), slot);
}

void DriveShaper::processChunk (float* samples, const float* gains, int numSamples, History& slot)
{
    const auto count = static_cast<std::size_t> (numSamples);

    // Element 0 carries the previous sample in, so sample i steps from element i to i + 1.
    // Zeroed only because GCC at -O2 cannot see that every element read was written.
    std::array<double, chunkSize + 1> u {};
    std::array<double, chunkSize + 1> f;
    u[0] = slot.previousInput;
    f[0] = slot.previousAntiderivative;

    for (std::size_t i = 0; i < count; ++i)
        u[i + 1] = static_cast<double> (samples[i]) * static_cast<double> (gains[i]) + bias;

    logCoshInto (u.data() + 1, f.data() + 1, numSamples);

    // Every quotient first, in a loop that vectorises; then the rare small steps,
    // whose quotients (0 / 0 in silence) are dropped.
    std::array<double, chunkSize> y;
    for (std::size_t i = 0; i < count; ++i)
        y[i] = (f[i + 1] - f[i]) / (u[i + 1] - u[i]);

    for (std::size_t i = 0; i < count; ++i)
    {
        const double mean = std::abs (u[i + 1] - u[i]) < antiAliasingThreshold ? midpointTanh ((u[i] + u[i + 1]) * 0.5) : y[i];
        samples[i] = normaliserFor (gains[i]) * static_cast<float> (mean - tanhBias);
    }

    slot.previousInput = u[count];
    slot.previousAntiderivative = f[count];
}

float DriveShaper::normaliserFor (float gain)
{
    if (gain != lastGain)
    {
        lastGain = gain;
        lastNormaliser = static_cast<float> (1.0 / std::tanh (static_cast<double> (gain)));
    }
    return lastNormaliser;
}

double DriveShaper::midpointTanh (double midpoint)
{
    if (midpoint != lastMidpoint)
    {
        lastMidpoint = midpoint;
        lastMidpointTanh = std::tanh (midpoint);
    }
    return lastMidpointTanh;
}

} // namespace zel
