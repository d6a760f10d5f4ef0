#include "dsp/Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zel
{

namespace
{
// Prime lengths keep the lines' echoes from piling up on common multiples.
constexpr std::array<double, Reverb::numLines> lineBaseTimesMs { 23.0, 29.0, 31.0, 37.0, 41.0, 43.0, 47.0, 53.0 };
constexpr std::array<double, Reverb::numAllpasses> allpassTimesMs { 8.0, 11.0, 13.0, 17.0 };

constexpr float allpassCoefficient = 0.6f;
constexpr double maxPreDelaySeconds = 0.2;
constexpr std::size_t memoryMargin = 4;
constexpr float shortestDecaySeconds = 0.1f;
constexpr float inputScale = 0.5f;
constexpr float mixScale = 0.3535534f; // 1 / sqrt(8): keeps the Hadamard mix energy-preserving
constexpr float outputScale = 0.5f;

// A damped line whose level falls below this (-200 dB) drops to exactly 0.
// Without it, flushed denormals can stop a line's damping from ever reaching
// 0: the state sticks just above it and keeps feeding the network, so the
// tail circles for ever instead of falling silent.
constexpr float tailFloor = 1e-10f;

constexpr float defaultDecaySeconds = 2.5f;
constexpr float defaultSize = 1.0f;
constexpr float defaultDamping = 0.41f;
constexpr float defaultPreDelayMs = 20.0f;

// Four lines side by side, spelt out because GCC leaves the per-sample network
// scalar, and scalar code runs it at two thirds of this speed.
using Floats = float __attribute__ ((vector_size (4 * sizeof (float))));
using Bits = std::uint32_t __attribute__ ((vector_size (4 * sizeof (float))));

inline Floats magnitude (Floats v) { return (Floats)((Bits)v & 0x7fffffffU); }

// Lanes below the tail's floor set to 0.
inline Floats aboveFloor (Floats v) { return magnitude (v) < tailFloor ? Floats {} : v; }

// A line's place in a history frame: even lines first, as the mix holds them.
constexpr std::array<std::size_t, Reverb::numLines> frameSlot { 0, 4, 1, 5, 2, 6, 3, 7 };

inline std::size_t at (int index) { return static_cast<std::size_t> (index); }

bool allZero (const float* values, int count)
{
    // No early exit, so that the loop vectorises.
    bool nonZero = false;
    for (int j = 0; j < count; ++j)
        nonZero |= values[j] != 0.0f;
    return ! nonZero;
}

// Extends `run`, the number of latest writes into a ring memory known to be
// zeros, by the `count` writes just made if they were all zeros (it then stops
// at the memory's size), or sets it to 0. `next` is where the next write goes;
// each write is `stride` floats.
void extendZeroRun (int& run, const float* memory, int size, int stride, int next, int count)
{
    const int scanned = std::min (count, size);
    const int start = next - scanned < 0 ? next - scanned + size : next - scanned;
    const int firstPart = std::min (scanned, size - start);
    const bool zeros = allZero (memory + at (start * stride), firstPart * stride)
        && allZero (memory, (scanned - firstPart) * stride);
    run = zeros ? std::min (run + count, size) : 0;
}

// Calls body(start, count, writeIndex, readIndex) for each stretch of a ring
// memory in which neither index wraps, so the body needs no index checks.
template <typename Body>
void walkRing (int numSamples, int size, int& writeIndex, int delay, Body&& body)
{
    int w = writeIndex;
    int r = w - delay;
    if (r < 0)
        r += size;

    for (int start = 0; start < numSamples;)
    {
        const int count = std::min ({ numSamples - start, size - w, size - r });
        body (start, count, w, r);
        start += count;
        w += count;
        if (w == size)
            w = 0;
        r += count;
        if (r == size)
            r = 0;
    }
    writeIndex = w;
}
// Lanes hold lines 0 2 4 6 and 1 3 5 7: the Hadamard mix's first stage and
// the feedback's alternating sign then need no shuffles.
struct Network
{
    Floats gainEven, gainOdd, coefficient;
};

Network makeNetwork (const std::array<float, Reverb::numLines>& gains, float damping)
{
    return { Floats { gains[0], gains[2], gains[4], gains[6] }, Floats { gains[1], gains[3], gains[5], gains[7] }, Floats {} + damping };
}

struct NetworkOutput
{
    Floats fedEven, fedOdd;
    Floats sums; // lane 0 left, lane 1 right
};

// One sample of the feedback network: the damped lines, the mix, what goes
// back into the lines and what comes out.
[[gnu::always_inline]] inline NetworkOutput stepNetwork (const Network& n, Floats& stateEven, Floats& stateOdd, Floats delayedEven,
                                                         Floats delayedOdd, float input)
{
    stateEven = aboveFloor ((delayedEven - stateEven) * n.coefficient + stateEven);
    stateOdd = aboveFloor ((delayedOdd - stateOdd) * n.coefficient + stateOdd);

    // Names list the lines in each lane; p, q and r follow the mix's strides 1, 2 and 4.
    const Floats m0246 = n.gainEven * stateEven;
    const Floats m1357 = n.gainOdd * stateOdd;
    const Floats p0246 = m0246 + m1357;
    const Floats p1357 = m0246 - m1357;
    const Floats p0415 = __builtin_shufflevector (p0246, p1357, 0, 2, 4, 6);
    const Floats p2637 = __builtin_shufflevector (p0246, p1357, 1, 3, 5, 7);
    const Floats q0415 = p0415 + p2637;
    const Floats q2637 = p0415 - p2637;
    const Floats q0123 = __builtin_shufflevector (q0415, q2637, 0, 2, 4, 6);
    const Floats q4567 = __builtin_shufflevector (q0415, q2637, 1, 3, 5, 7);
    const Floats r0123 = (q0123 + q4567) * mixScale;
    const Floats r4567 = (q0123 - q4567) * mixScale;
    const Floats r0246 = __builtin_shufflevector (r0123, r4567, 0, 2, 4, 6);
    const Floats r1357 = __builtin_shufflevector (r0123, r4567, 1, 3, 5, 7);

    NetworkOutput out;
    // Alternating the input's sign decorrelates the lines feeding left and right.
    out.fedEven = input + r0246;
    out.fedOdd = r1357 - input;

    // Lane 0 sums the even lines and lane 1 the odd ones, in line order.
    Floats sums = r0123 + __builtin_shufflevector (r0123, r0123, 2, 3, 2, 3);
    sums = sums + r4567;
    out.sums = (sums + __builtin_shufflevector (r4567, r4567, 2, 3, 2, 3)) * outputScale;
    return out;
}
} // namespace

void Reverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (std::size_t i = 0; i < numLines; ++i)
    {
        lineTimesMs[i] = lineBaseTimesMs[i];
        // Twice the base time leaves room for size factors up to 2.
        lineCapacities[i] = static_cast<std::size_t> (((lineTimesMs[i] * 0.001) * sampleRate) * 2.0) + memoryMargin;
    }
    lineHistory.assign (*std::max_element (lineCapacities.begin(), lineCapacities.end()) * numLines, 0.0f);

    for (std::size_t k = 0; k < numAllpasses; ++k)
    {
        const double delay = sampleRate * (allpassTimesMs[k] * 0.001);
        allpasses[k].assign (static_cast<std::size_t> (delay) + memoryMargin, 0.0f);
        allpassLengths[k] = static_cast<int> (delay);
    }

    preDelayBuffer.assign (static_cast<std::size_t> (sampleRate * maxPreDelaySeconds) + memoryMargin, 0.0f);
    diffused.assign (at (chunkLength), 0.0f);

    setParameters (defaultDecaySeconds, defaultSize, defaultDamping, defaultPreDelayMs);
    reset();
}

void Reverb::setParameters (float decaySeconds, float size, float dampingCoefficient, float preDelayMs)
{
    const float decay = std::max (decaySeconds, shortestDecaySeconds);

    for (std::size_t i = 0; i < numLines; ++i)
    {
        const double longest = static_cast<double> (lineCapacities[i]) - 1.0;
        const double wanted = ((lineTimesMs[i] * 0.001) * sampleRate) * static_cast<double> (size);
        // Limiting before truncation keeps huge factors from overflowing the int.
        lineLengths[i] = std::max (static_cast<int> (std::min (wanted, longest)), 1);
    }

    // A signal circulating through a line loses 60 dB in 'decay' seconds.
    for (std::size_t i = 0; i < numLines; ++i)
        lineGains[i] = static_cast<float> (std::pow (10.0, (static_cast<double> (lineLengths[i]) * -3.0) / (static_cast<double> (decay) * sampleRate)));

    damping = dampingCoefficient;

    const double longestPreDelay = static_cast<double> (preDelayBuffer.size()) - 1.0;
    const double wantedPreDelay = sampleRate * (static_cast<double> (preDelayMs) * 0.001);
    preDelaySamples = std::max (static_cast<int> (std::min (wantedPreDelay, longestPreDelay)), 0);
}

void Reverb::reset()
{
    std::fill (lineHistory.begin(), lineHistory.end(), 0.0f);
    for (auto& allpass : allpasses)
        std::fill (allpass.begin(), allpass.end(), 0.0f);
    std::fill (preDelayBuffer.begin(), preDelayBuffer.end(), 0.0f);

    historyWritePos = 0;
    allpassWritePos.fill (0);
    preDelayWritePos = 0;
    dampState.fill (0.0f);

    zeroHistoryRows = static_cast<int> (lineHistory.size() / numLines);
    zeroPreDelayWrites = static_cast<int> (preDelayBuffer.size());
    for (std::size_t k = 0; k < numAllpasses; ++k)
        zeroAllpassWrites[k] = static_cast<int> (allpasses[k].size());
}

bool Reverb::isSilent() const
{
    if (zeroHistoryRows < static_cast<int> (lineHistory.size() / numLines) || zeroPreDelayWrites < static_cast<int> (preDelayBuffer.size()))
        return false;
    for (std::size_t k = 0; k < numAllpasses; ++k)
        if (zeroAllpassWrites[k] < static_cast<int> (allpasses[k].size()))
            return false;

    // With nothing in the memories, one sample of silence must leave the damped
    // lines as they are and feed nothing back; it then does so for ever.
    Floats stateEven { dampState[0], dampState[2], dampState[4], dampState[6] };
    Floats stateOdd { dampState[1], dampState[3], dampState[5], dampState[7] };
    const Floats before[] { stateEven, stateOdd };
    const auto out = stepNetwork (makeNetwork (lineGains, damping), stateEven, stateOdd, Floats {}, Floats {}, 0.0f);
    for (int lane = 0; lane < 4; ++lane)
        if (stateEven[lane] != before[0][lane] || stateOdd[lane] != before[1][lane] || out.fedEven[lane] != 0.0f || out.fedOdd[lane] != 0.0f)
            return false;
    return out.sums[0] == 0.0f && out.sums[1] == 0.0f;
}

// Only over silent input: while anything plays, the counts stay at 0 for free.
void Reverb::countZeroWrites (int numSamples)
{
    extendZeroRun (zeroPreDelayWrites, preDelayBuffer.data(), static_cast<int> (preDelayBuffer.size()), 1, preDelayWritePos, numSamples);
    for (std::size_t k = 0; k < numAllpasses; ++k)
        extendZeroRun (zeroAllpassWrites[k], allpasses[k].data(), static_cast<int> (allpasses[k].size()), 1, allpassWritePos[k], numSamples);
    extendZeroRun (zeroHistoryRows, lineHistory.data(), static_cast<int> (lineHistory.size() / numLines), static_cast<int> (numLines),
                   historyWritePos, numSamples);
}

void Reverb::process (float* left, float* right, int numSamples)
{
    for (int start = 0; start < numSamples;)
    {
        const int count = std::min (numSamples - start, chunkLength);
        const bool silentInput = allZero (left + start, count) && allZero (right + start, count);
        diffuse (left + start, right + start, count);
        runLines (left + start, right + start, count);
        if (silentInput)
            countZeroWrites (count);
        else
        {
            zeroHistoryRows = 0;
            zeroPreDelayWrites = 0;
            zeroAllpassWrites.fill (0);
        }
        start += count;
    }
}

// Nothing flows back from the lines into the pre-delay or the diffusers, so
// each stage can run over the whole chunk before the next one starts.
void Reverb::diffuse (const float* left, const float* right, int numSamples)
{
    float* const x = diffused.data();

    // Writing before reading lets a pre-delay of 0 pass the input through.
    float* const preDelay = preDelayBuffer.data();
    walkRing (numSamples, static_cast<int> (preDelayBuffer.size()), preDelayWritePos, preDelaySamples,
              [&] (int start, int count, int w, int r) {
                  float* const to = preDelay + w;
                  const float* const from = preDelay + r;
                  for (int j = 0; j < count; ++j)
                  {
                      to[j] = (left[start + j] + right[start + j]) * inputScale;
                      x[start + j] = from[j];
                  }
              });

    for (std::size_t k = 0; k < numAllpasses; ++k)
    {
        float* const memory = allpasses[k].data();
        walkRing (numSamples, static_cast<int> (allpasses[k].size()), allpassWritePos[k], allpassLengths[k],
                  [&] (int start, int count, int w, int r) {
                      float* const to = memory + w;
                      const float* const from = memory + r;
                      for (int j = start; j < start + count; ++j)
                      {
                          const float v = from[j - start];
                          const float y = x[j] * -allpassCoefficient + v;
                          to[j - start] = y * allpassCoefficient + x[j];
                          x[j] = y;
                      }
                  });
    }
}

void Reverb::runLines (float* left, float* right, int numSamples)
{
    const int rows = static_cast<int> (lineHistory.size() / numLines);
    std::array<int, numLines> readRow;
    for (std::size_t i = 0; i < numLines; ++i)
    {
        readRow[i] = historyWritePos - lineLengths[i];
        if (readRow[i] < 0)
            readRow[i] += rows;
    }

    Floats stateEven { dampState[0], dampState[2], dampState[4], dampState[6] };
    Floats stateOdd { dampState[1], dampState[3], dampState[5], dampState[7] };
    const Network network = makeNetwork (lineGains, damping);
    const float* const x = diffused.data();

    for (int start = 0; start < numSamples;)
    {
        int count = std::min (numSamples - start, rows - historyWritePos);
        std::array<const float*, numLines> from;
        for (std::size_t i = 0; i < numLines; ++i)
        {
            count = std::min (count, rows - readRow[i]);
            from[i] = lineHistory.data() + at (readRow[i]) * numLines + frameSlot[i];
        }
        float* const to = lineHistory.data() + at (historyWritePos) * numLines;

        for (int j = 0; j < count; ++j)
        {
            const std::size_t frame = at (j) * numLines;
            const Floats delayedEven { from[0][frame], from[2][frame], from[4][frame], from[6][frame] };
            const Floats delayedOdd { from[1][frame], from[3][frame], from[5][frame], from[7][frame] };
            const auto out = stepNetwork (network, stateEven, stateOdd, delayedEven, delayedOdd, x[start + j]);
            std::memcpy (to + frame, &out.fedEven, sizeof (out.fedEven));
            std::memcpy (to + frame + 4, &out.fedOdd, sizeof (out.fedOdd));
            left[start + j] = out.sums[0];
            right[start + j] = out.sums[1];
        }

        start += count;
        historyWritePos += count;
        if (historyWritePos == rows)
            historyWritePos = 0;
        for (auto& row : readRow)
        {
            row += count;
            if (row == rows)
                row = 0;
        }
    }

    for (std::size_t i = 0; i < numLines / 2; ++i)
    {
        dampState[2 * i] = stateEven[i];
        dampState[2 * i + 1] = stateOdd[i];
    }
}

std::size_t Reverb::getMemoryBytes() const
{
    std::size_t samples = lineHistory.size() + preDelayBuffer.size() + diffused.size();
    for (const auto& allpass : allpasses)
        samples += allpass.size();
    return samples * sizeof (float);
}

} // namespace zel
