#pragma once

namespace zel
{

// The master chain's drive for one channel at a time: u = x g + bias through
// tanh, anti-aliased by taking the mean of tanh over the step from the previous
// sample's u (the difference quotient of its antiderivative ln cosh), then
// re-centred by tanh(bias) and scaled by 1 / tanh(g) so small signals keep
// roughly their level whatever the gain.
//
// The caller owns each channel's history (the previous u and its ln cosh) and
// passes it in with every call, so one shaper serves any number of channels. Not thread-safe; never allocates, locks or calls into the
// system.
class DriveShaper
{
public:
    // The bias should come from a value read at run time: tanh(bias) is then the
    // C library's, rounded as any other build of the same arithmetic rounds it.
    explicit DriveShaper(double bias);

    // In place; gains[i] is the gain of samples[i]. Any numSamples >= 0.
    void process(float* samples, const float* gains, int numSamples, double& previousInput, double& previousAntiderivative);

    // Sets a history to what silence leaves behind: u at the bias and its ln cosh,
    // as process() computes them. Silence after it comes out as exact zeros from
    // the first sample; a history of zeros would start with a click.
    void clearHistory(double& previousInput, double& previousAntiderivative) const;

    // result[i] = ln cosh(u[i]), within a few units in the last place of the
    // result for |u| up to 40, and of |u| - ln 2 beyond; finite for every finite u.
    // u and result must not overlap.
    static void logCosh(const double* u, double* result, int count);

    // The antiderivative is computed this many samples at a time.
    static constexpr int chunkSize = 64;

private:
    void processChunk(float* samples, const float* gains, int numSamples, double& previousInput, double& previousAntiderivative);
    float normaliserFor(float gain);
    double midpointTanh(double midpoint);

    double bias;
    double tanhBias;

    // While the gain holds still, 1 / tanh(g) is the same for every sample; in
    // silence every sample takes the midpoint tanh with the same argument.
    float lastGain;
    float lastNormaliser = 1.0f;
    double lastMidpoint;
    double lastMidpointTanh = 0.0;
};

} // namespace zel
