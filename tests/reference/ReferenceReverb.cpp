#include "tests/reference/ReferenceReverb.h"

#include <algorithm>
#include <cmath>

namespace zel::reference
{

namespace
{
// Prime lengths keep the lines' echoes from piling up on common multiples.
constexpr std::array<double, ReferenceReverb::numLines> lineBaseTimesMs { 23.0, 29.0, 31.0, 37.0, 41.0, 43.0, 47.0, 53.0 };
constexpr std::array<double, ReferenceReverb::numAllpasses> allpassTimesMs { 8.0, 11.0, 13.0, 17.0 };

constexpr float allpassCoefficient = 0.6f;
constexpr double maxPreDelaySeconds = 0.2;
constexpr std::size_t memoryMargin = 4;
constexpr float shortestDecaySeconds = 0.1f;
constexpr float inputScale = 0.5f;
constexpr float mixScale = 0.3535534f; // 1 / sqrt(8): keeps the Hadamard mix energy-preserving
constexpr float outputScale = 0.5f;
constexpr float tailFloor = 1e-10f; // a damped line below it drops to 0, so a tail ends

constexpr float defaultDecaySeconds = 2.5f;
constexpr float defaultSize = 1.0f;
constexpr float defaultDamping = 0.41f;
constexpr float defaultPreDelayMs = 20.0f;

inline std::size_t at (int index) { return static_cast<std::size_t> (index); }
} // namespace

void ReferenceReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (std::size_t i = 0; i < numLines; ++i)
    {
        lineTimesMs[i] = lineBaseTimesMs[i];
        // Twice the base time leaves room for size factors up to 2.
        const auto capacity = static_cast<std::size_t> (((lineTimesMs[i] * 0.001) * sampleRate) * 2.0) + memoryMargin;
        lines[i].assign (capacity, 0.0f);
    }

    for (std::size_t k = 0; k < numAllpasses; ++k)
    {
        const double delay = sampleRate * (allpassTimesMs[k] * 0.001);
        allpasses[k].assign (static_cast<std::size_t> (delay) + memoryMargin, 0.0f);
        allpassLengths[k] = static_cast<int> (delay);
    }

    preDelayBuffer.assign (static_cast<std::size_t> (sampleRate * maxPreDelaySeconds) + memoryMargin, 0.0f);

    setParameters (defaultDecaySeconds, defaultSize, defaultDamping, defaultPreDelayMs);
    reset();
}

void ReferenceReverb::setParameters (float decaySeconds, float size, float dampingCoefficient, float preDelayMs)
{
    const float decay = std::max (decaySeconds, shortestDecaySeconds);

    for (std::size_t i = 0; i < numLines; ++i)
    {
        const double longest = static_cast<double> (lines[i].size()) - 1.0;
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

void ReferenceReverb::reset()
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    for (auto& allpass : allpasses)
        std::fill (allpass.begin(), allpass.end(), 0.0f);
    std::fill (preDelayBuffer.begin(), preDelayBuffer.end(), 0.0f);

    lineWritePos.fill (0);
    allpassWritePos.fill (0);
    preDelayWritePos = 0;
    dampState.fill (0.0f);
}

void ReferenceReverb::process (float* left, float* right, int numSamples)
{
    const int preDelaySize = static_cast<int> (preDelayBuffer.size());

    for (int j = 0; j < numSamples; ++j)
    {
        const float in = (left[j] + right[j]) * inputScale;

        // Writing before reading lets a pre-delay of 0 pass the input through.
        const int w = preDelayWritePos;
        preDelayBuffer[at (w)] = in;
        float x = preDelayBuffer[at ((w + preDelaySize - preDelaySamples) % preDelaySize)];
        preDelayWritePos = (w + 1) % preDelaySize;

        for (std::size_t k = 0; k < numAllpasses; ++k)
        {
            auto& memory = allpasses[k];
            const int s = static_cast<int> (memory.size());
            const int p = allpassWritePos[k];
            const float v = memory[at ((p - allpassLengths[k] + s) % s)];
            const float y = x * -allpassCoefficient + v;
            memory[at (p)] = y * allpassCoefficient + x;
            allpassWritePos[k] = (p + 1) % s;
            x = y;
        }

        std::array<float, numLines> m;
        for (std::size_t i = 0; i < numLines; ++i)
        {
            const int s = static_cast<int> (lines[i].size());
            const float d = lines[i][at ((lineWritePos[i] - lineLengths[i] + s) % s)];
            dampState[i] = (d - dampState[i]) * damping + dampState[i];
            if (std::abs (dampState[i]) < tailFloor)
                dampState[i] = 0.0f;
            m[i] = lineGains[i] * dampState[i];
        }

        for (std::size_t stride = 1; stride < numLines; stride *= 2)
            for (std::size_t group = 0; group < numLines; group += 2 * stride)
                for (std::size_t q = group; q < group + stride; ++q)
                {
                    const float a = m[q];
                    const float b = m[q + stride];
                    m[q] = a + b;
                    m[q + stride] = a - b;
                }

        for (auto& value : m)
            value *= mixScale;

        // Alternating the input's sign decorrelates the lines feeding left and right.
        for (std::size_t i = 0; i < numLines; ++i)
        {
            auto& line = lines[i];
            const int pos = lineWritePos[i];
            line[at (pos)] = (i % 2 == 0) ? x + m[i] : m[i] - x;
            lineWritePos[i] = (pos + 1) % static_cast<int> (line.size());
        }

        left[j] = (((m[0] + m[2]) + m[4]) + m[6]) * outputScale;
        right[j] = (((m[1] + m[3]) + m[5]) + m[7]) * outputScale;
    }
}

} // namespace zel::reference
