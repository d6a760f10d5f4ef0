#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace zel::reference
{
// The reverb one sample at a time, step by step as its arithmetic reads: the
// mean of the two sides through a pre-delay and four all-pass diffusers, into
// eight damped delay lines whose outputs a Hadamard matrix mixes and feeds back.
// Every read and write finds its place in a ring by a modulo. zel::Reverb must
// give the very same bits.
class ReferenceReverb
{
public:
    // Rings sized for the rate and silent; decay 2.5 s, size 1, damping 0.41, pre-delay 20 ms.
    void prepare (double newSampleRate);

    // Silence in every ring and filter; the settings stay.
    void reset();

    // Limited, never refused: the decay to at least 0.1 s, each delay to what its
    // ring can hold (a line's to at least one sample). Silences nothing.
    void setParameters (float decaySeconds, float size, float dampingCoefficient, float preDelayMs);

    // In place: sample j of both sides is read before it is overwritten. Only after prepare().
    void process (float* left, float* right, int numSamples);

private:
    // Samples in a circle, and the place the next one goes.
    struct Ring
    {
        std::vector<float> slots;
        std::size_t next = 0;

        void push (float value);
        // The sample pushed that many pushes ago: 1 is the latest, the ring's size the oldest.
        float pushedAgo (std::size_t pushes) const;
    };

    struct Diffuser
    {
        Ring ring;
        std::size_t delay = 0;

        float pass (float x);
    };

    struct Line
    {
        double baseMs = 0.0;
        Ring ring;
        std::size_t delay = 1;
        float feedback = 0.0f;
        float lowPass = 0.0f;

        // The delayed sample, damped and scaled for the way back.
        float output (float damping);
    };

    double samplesIn (double milliseconds) const;

    double rate = 48000.0;
    Ring preDelay;
    std::size_t preDelaySamples = 0;
    std::array<Diffuser, 4> diffusers;
    std::array<Line, 8> lines;
    float damping = 0.5f;
};
} // namespace zel::reference
