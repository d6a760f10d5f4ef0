#pragma once

#include <array>
#include <cstddef>

namespace zel
{

// The master chain's drive: u = x g + bias through tanh, anti-aliased by taking
// the mean of tanh over the step from the previous sample's u (the difference
// quotient of its antiderivative ln cosh), then re-centred by tanh(bias) and
// scaled by 1 / tanh(g) so small signals keep roughly their level whatever the
// gain.
//
// It keeps each channel's history (the previous u and its ln cosh); channels
// from numSlots - 1 on share the last slot. Not thread-safe; never allocates,
// locks or calls into the system.
class DriveShaper
{
public:
    static constexpr int numSlots = 2;

    // The bias is read back through a volatile, so tanh(bias) is always the C
    // library's at run time: a compiler folding it at build time might round it
    // differently. Starts at rest (see clearHistory()).
    explicit DriveShaper (float bias);

    // In place, for one channel; gains[i] is the gain of samples[i]. Any numSamples >= 0.
    void process (int channel, float* samples, const float* gains, int numSamples);

    // Every slot to what silence leaves behind: u at the bias and its ln cosh,
    // as process() computes them. Silence after it comes out as exact zeros from
    // the first sample; a history of zeros would start with a click.
    void clearHistory();

    // Every slot where silence leaves it: silence in then gives exact zeros out.
    bool isAtRest() const;

    struct History
    {
        double previousInput = 0.0;
        double previousAntiderivative = 0.0;
    };
    const History& getHistory (int channel) const { return history[slotFor (channel)]; }

    // result[i] = ln cosh(u[i]), within a few units in the last place of the
    // result for |u| up to 40, and of |u| - ln 2 beyond; finite for every finite u.
    // u and result must not overlap.
    static void logCosh (const double* u, double* result, int count);

    // The antiderivative is computed this many samples at a time.
    static constexpr int chunkSize = 64;

private:
    static std::size_t slotFor (int channel);
    void processChunk (float* samples, const float* gains, int numSamples, History& slot);
    float normaliserFor (float gain);
    double midpointTanh (double midpoint);

    double bias;
    double tanhBias;
    double restAntiderivative = 0.0;
    std::array<History, numSlots> history;

    // While the gain holds still, 1 / tanh(g) is the same for every sample; in
    // silence every sample takes the midpoint tanh with the same argument.
    float lastGain;
    float lastNormaliser = 1.0f;
    double lastMidpoint;
    double lastMidpointTanh = 0.0;
};

} // namespace zel
