#include "tests/reference/ReferenceReverb.h"

#include <algorithm>
#include <cmath>

namespace zel::reference
{
namespace
{
// Prime numbers of milliseconds, so that no two lines' echoes keep meeting.
constexpr std::array<double, 8> lineBaseMs { 23.0, 29.0, 31.0, 37.0, 41.0, 43.0, 47.0, 53.0 };
constexpr std::array<double, 4> diffuserMs { 8.0, 11.0, 13.0, 17.0 };
constexpr float diffusion = 0.6f;
constexpr std::size_t ringMargin = 4;
constexpr double longestPreDelayMs = 200.0;
constexpr float shortestDecaySeconds = 0.1f;
// One over the square root of 8: the mixed lines keep the energy they had.
constexpr float hadamardScale = 0.3535534f;
// -200 dB: under flushed denormals a dying line could otherwise hang just above 0 for ever.
constexpr float lineFloor = 1e-10f;

// Three passes of butterflies, the pairs a stride apart, in natural order.
void walshHadamard (std::array<float, 8>& values)
{
    for (std::size_t stride = 1; stride < values.size(); stride *= 2)
        for (std::size_t low = 0; low < values.size(); ++low)
            if ((low & stride) == 0)
            {
                const float a = values[low];
                const float b = values[low | stride];
                values[low] = a + b;
                values[low | stride] = a - b;
            }
}
} // namespace

void ReferenceReverb::Ring::push (float value)
{
    slots[next] = value;
    next = (next + 1) % slots.size();
}

float ReferenceReverb::Ring::pushedAgo (std::size_t pushes) const { return slots[(next + slots.size() - pushes) % slots.size()]; }

float ReferenceReverb::Diffuser::pass (float x)
{
    const float y = x * -diffusion + ring.pushedAgo (delay);
    ring.push (y * diffusion + x);
    return y;
}

float ReferenceReverb::Line::output (float damping)
{
    lowPass = (ring.pushedAgo (delay) - lowPass) * damping + lowPass;
    if (std::abs (lowPass) < lineFloor)
        lowPass = 0.0f;
    return feedback * lowPass;
}

// Milliseconds become seconds before the rate scales them.
double ReferenceReverb::samplesIn (double milliseconds) const { return milliseconds * 0.001 * rate; }

void ReferenceReverb::prepare (double newSampleRate)
{
    rate = newSampleRate;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        lines[i].baseMs = lineBaseMs[i];
        // Room for every size up to 2.
        lines[i].ring.slots.assign (static_cast<std::size_t> (samplesIn (lineBaseMs[i]) * 2.0) + ringMargin, 0.0f);
    }
    for (std::size_t k = 0; k < diffusers.size(); ++k)
    {
        diffusers[k].delay = static_cast<std::size_t> (samplesIn (diffuserMs[k]));
        diffusers[k].ring.slots.assign (diffusers[k].delay + ringMargin, 0.0f);
    }
    preDelay.slots.assign (static_cast<std::size_t> (samplesIn (longestPreDelayMs)) + ringMargin, 0.0f);

    setParameters (2.5f, 1.0f, 0.41f, 20.0f);
    reset();
}

void ReferenceReverb::setParameters (float decaySeconds, float size, float dampingCoefficient, float preDelayMs)
{
    const double decay = static_cast<double> (std::max (decaySeconds, shortestDecaySeconds));
    for (auto& line : lines)
    {
        const auto longest = static_cast<double> (line.ring.slots.size() - 1);
        // Limited while still a double, so no size can overflow the count.
        line.delay = static_cast<std::size_t> (std::clamp (samplesIn (line.baseMs) * static_cast<double> (size), 1.0, longest));
        // Sixty decibels (three decades) down after `decay` seconds of trips round the line.
        line.feedback = static_cast<float> (std::pow (10.0, (static_cast<double> (line.delay) * -3.0) / (decay * rate)));
    }
    damping = dampingCoefficient;
    const auto longestPreDelay = static_cast<double> (preDelay.slots.size() - 1);
    preDelaySamples = static_cast<std::size_t> (std::clamp (samplesIn (static_cast<double> (preDelayMs)), 0.0, longestPreDelay));
}

void ReferenceReverb::reset()
{
    const auto silence = [] (Ring& ring) {
        std::fill (ring.slots.begin(), ring.slots.end(), 0.0f);
        ring.next = 0;
    };
    silence (preDelay);
    for (auto& diffuser : diffusers)
        silence (diffuser.ring);
    for (auto& line : lines)
    {
        silence (line.ring);
        line.lowPass = 0.0f;
    }
}

void ReferenceReverb::process (float* left, float* right, int numSamples)
{
    for (int j = 0; j < numSamples; ++j)
    {
        const float input = (left[j] + right[j]) * 0.5f;

        // Pushed before it is read, so a pre-delay of 0 hands the input straight on.
        preDelay.push (input);
        float x = preDelay.pushedAgo (preDelaySamples + 1);

        for (auto& diffuser : diffusers)
            x = diffuser.pass (x);

        std::array<float, 8> mixed {};
        for (std::size_t i = 0; i < lines.size(); ++i)
            mixed[i] = lines[i].output (damping);
        walshHadamard (mixed);
        for (float& value : mixed)
            value *= hadamardScale;

        // The input goes in with alternating signs, so the lines feeding left and right differ.
        for (std::size_t i = 0; i < lines.size(); ++i)
            lines[i].ring.push (i % 2 == 0 ? x + mixed[i] : mixed[i] - x);

        left[j] = (((mixed[0] + mixed[2]) + mixed[4]) + mixed[6]) * 0.5f;
        right[j] = (((mixed[1] + mixed[3]) + mixed[5]) + mixed[7]) * 0.5f;
    }
}
} // namespace zel::reference
