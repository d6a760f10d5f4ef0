#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"
#include "tools/host/DemoPhrase.h"
#include "tools/host/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;

// The magnitude of one frequency over a Hann-windowed stretch of the left and right sum.
double magnitudeAt (const juce::AudioBuffer<float>& audio, double frequency, int start, int length)
{
    double real = 0.0;
    double imaginary = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        double sample = 0.0;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            sample += audio.getSample (channel, start + i);
        const auto phase = juce::MathConstants<double>::twoPi * frequency * (start + i) / sampleRate;
        real += window * sample * std::cos (phase);
        imaginary -= window * sample * std::sin (phase);
    }
    return std::hypot (real, imaginary) / length;
}

double noteFrequency (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

struct DemoRender
{
    zel::test::ZelpadResult result;
    juce::AudioBuffer<float> audio;
};

// Rendered by zelpad on first use and kept for the rest of the run.
const DemoRender& renderedDemo()
{
    static const auto demo = [] {
        const zel::test::ScratchFolder scratch;
        DemoRender render;
        render.result = zel::test::runZelpad (zel::test::renderArguments (scratch.file ("demo.wav")));
        render.audio = zel::test::readWav (scratch.file ("demo.wav"));
        return render;
    }();
    return demo;
}

// A render that failed fails every test here, rather than showing up as skipped.
class DemoRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (renderedDemo().result.exitCode, 0) << renderedDemo().result.standardError;
        ASSERT_GT (demo.getNumSamples(), 0) << "the rendered demo could not be read";
    }

    const juce::AudioBuffer<float>& demo = renderedDemo().audio;
};

TEST_F (DemoRenderTest, LastsThePhraseAndItsTailUntilOneSecondOfSilence)
{
    const auto silence = static_cast<int> (sampleRate);
    const auto end = demo.getNumSamples();
    EXPECT_EQ (demo.getNumChannels(), 2);
    EXPECT_GT (end, static_cast<int> (12.0 * sampleRate) + silence);
    EXPECT_LE (demo.getMagnitude (end - silence, silence), zel::host::silenceLevel);
    EXPECT_GT (demo.getMagnitude (end - silence - 1, 1), zel::host::silenceLevel);
}

TEST_F (DemoRenderTest, IsAudibleWithoutClipping)
{
    const auto peakDb = juce::Decibels::gainToDecibels (demo.getMagnitude (0, demo.getNumSamples()));
    double sumOfSquares = 0.0;
    for (int channel = 0; channel < demo.getNumChannels(); ++channel)
        for (int i = 0; i < demo.getNumSamples(); ++i)
            sumOfSquares += juce::square (static_cast<double> (demo.getSample (channel, i)));
    const auto rmsDb = 10.0 * std::log10 (sumOfSquares / (demo.getNumChannels() * demo.getNumSamples()));

    EXPECT_GT (peakDb, -30.0f);
    EXPECT_LT (peakDb, 0.0f);
    EXPECT_GT (rmsDb, -40.0);
    EXPECT_LT (rmsDb, -6.0);
}

// The drive's bias makes the waveform lopsided; the DC blocker keeps the demo centred.
TEST_F (DemoRenderTest, IsCentredOnZero)
{
    for (int channel = 0; channel < demo.getNumChannels(); ++channel)
    {
        double sum = 0.0;
        for (int i = 0; i < demo.getNumSamples(); ++i)
            sum += demo.getSample (channel, i);
        EXPECT_LT (std::abs (sum / demo.getNumSamples()), 1e-3) << "channel " << channel;
    }
}

TEST_F (DemoRenderTest, PeaksAtEachChordsFundamentals)
{
    const auto quarterTone = std::pow (2.0, 1.0 / 24.0);

    for (const auto& chord : zel::host::demoChords())
    {
        // Two seconds inside the chord: after its attack, before the next chord comes in.
        const auto start = static_cast<int> ((chord.onSeconds + 1.0) * sampleRate);
        const auto length = static_cast<int> (2.0 * sampleRate);
        // Far above the sixteenth partial of the highest note: nothing should sound there.
        const auto nothing = magnitudeAt (demo, 15000.0, start, length);

        for (const auto note : chord.notes)
        {
            SCOPED_TRACE ("note " + std::to_string (note) + " of the chord at " + std::to_string (chord.onSeconds) + " s");
            const auto frequency = noteFrequency (note);
            const auto level = magnitudeAt (demo, frequency, start, length);

            EXPECT_GT (level, 1000.0 * nothing);
            EXPECT_GT (level, 1.5 * magnitudeAt (demo, frequency * quarterTone, start, length));
            EXPECT_GT (level, 1.5 * magnitudeAt (demo, frequency / quarterTone, start, length));
        }
    }
}
} // namespace
