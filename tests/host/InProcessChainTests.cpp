/*
 * Renders the same three-note chord with the same four parameter settings two ways and requires
 * the results to match bit for bit on every channel and sample: once through zelpad loading the
 * built bundle and writing a WAV, once by driving PadProcessor directly in this process. Both
 * paths read the shared chord and settings arrays, so their inputs cannot drift apart. ChainCase
 * carries the channel count and block size to both renderers, and the three instantiated cases
 * vary them.
 */
#include "plugin/PluginProcessor.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/ZelpadRunner.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr double sampleRate = 48000.0;
// Three seconds at 48 kHz: 144000 samples.
constexpr int numSamples = 3 * 48000;

struct Note
{
    int number;
    int velocity;
    int on;
    int off;
};

// Note number, velocity, then on and off times in samples. The third note starts at 2400 (50 ms)
// and ends at 120000 (2.5 s), and every time lies inside numSamples, so each event lands in some
// block.
const Note chord[] { { 48, 100, 0, 96000 }, { 55, 90, 0, 96000 }, { 64, 80, 2400, 120000 } };
// Values are text in the plug-in's own units: zelpad receives them as id=value, and the in-process
// path parses them with getValueForText.
const std::pair<const char*, const char*> settings[] { { "space", "0.8" }, { "drive", "0.6" }, { "volume", "-3" }, { "attack", "0.3" } };

struct ChainCase
{
    int numChannels;
    int blockSize;
};

juce::AudioBuffer<float> renderWithZelpad (const juce::File& output, const ChainCase& chainCase)
{
    auto arguments = zel::test::renderArguments (output);
    arguments.addArray ({ "--samples", juce::String (numSamples), "--channels", juce::String (chainCase.numChannels), "--block",
                          juce::String (chainCase.blockSize) });
    for (const auto& note : chord)
        arguments.addArray ({ "--note", juce::StringArray { juce::String (note.number), juce::String (note.velocity), juce::String (note.on), juce::String (note.off) }.joinIntoString (":") });
    for (const auto& [id, value] : settings)
        arguments.addArray ({ "--param", juce::String (id) + "=" + value });

    const auto result = zel::test::runZelpad (arguments);
    // ASSERT_EQ cannot be used in a function that returns a buffer, so a failed run is only
    // recorded here, with zelpad's error output.
    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    return zel::test::readWav (output);
}

// The same classes in this process, driven the way JUCE's VST3 client drives them: parameters
// from their normalised values, then prepare, then blocks with the notes at their positions.
juce::AudioBuffer<float> renderInProcess (const ChainCase& chainCase)
{
    PadProcessor processor;
    const auto layout = chainCase.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // No input bus and one output bus, mono or stereo to match the case.
    EXPECT_TRUE (processor.setBusesLayout ({ {}, { layout } }));

    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->getValueForText (value));
    }

    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, chainCase.blockSize);

    juce::AudioBuffer<float> result (chainCase.numChannels, numSamples);
    juce::AudioBuffer<float> block (chainCase.numChannels, chainCase.blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += chainCase.blockSize)
    {
        // The last block can be short: with 512-sample blocks, 281 full blocks cover 143872
        // samples and the final block is 128. With 100-sample blocks, 144000 divides evenly.
        const auto length = juce::jmin (chainCase.blockSize, numSamples - start);
        // With avoidReallocating set, the short final block reuses the existing storage. Because
        // the content is not kept, the clear() below is needed.
        block.setSize (chainCase.numChannels, length, false, false, true);
        block.clear();
        midi.clear();
        for (const auto& note : chord)
        {
            // Offsets are relative to the block start. For example, note 64 at sample 2400 with
            // 512-sample blocks falls in the block starting at 2048, at offset 352.
            if (note.on >= start && note.on < start + length)
                midi.addEvent (juce::MidiMessage::noteOn (1, note.number, static_cast<juce::uint8> (note.velocity)), note.on - start);
            if (note.off >= start && note.off < start + length)
                midi.addEvent (juce::MidiMessage::noteOff (1, note.number), note.off - start);
        }

        processor.processBlock (block, midi);
        for (int channel = 0; channel < chainCase.numChannels; ++channel)
            result.copyFrom (channel, start, block, channel, 0, length);
    }

    processor.releaseResources();
    return result;
}

class WholeChainTest : public ::testing::TestWithParam<ChainCase>
{
};

TEST_P (WholeChainTest, ThroughTheBuiltBundleMatchesTheClassesInProcessSampleForSample)
{
    const zel::test::ScratchFolder scratch;

    const auto hosted = renderWithZelpad (scratch.file ("hosted.wav"), GetParam());
    const auto inProcess = renderInProcess (GetParam());

    ASSERT_EQ (hosted.getNumChannels(), inProcess.getNumChannels());
    ASSERT_EQ (hosted.getNumSamples(), inProcess.getNumSamples());
    // Guards against both paths passing the comparison by being silent.
    EXPECT_GT (inProcess.getMagnitude (0, numSamples), 0.01f);

    for (int channel = 0; channel < hosted.getNumChannels(); ++channel)
    {
        int firstDifference = -1;
        // memcmp compares the float bit patterns, so a difference such as -0 against 0 also counts
        // as a mismatch.
        for (int i = 0; i < numSamples && firstDifference < 0; ++i)
            if (std::memcmp (hosted.getReadPointer (channel, i), inProcess.getReadPointer (channel, i), sizeof (float)) != 0)
                firstDifference = i;

        // jmax keeps the index at 0 when no difference was found (-1), so the message never reads
        // out of range.
        EXPECT_EQ (firstDifference, -1) << "channel " << channel << ": hosted " << hosted.getSample (channel, juce::jmax (0, firstDifference))
                                        << ", in process " << inProcess.getSample (channel, juce::jmax (0, firstDifference)) << " at that sample";
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          WholeChainTest,
                          ::testing::Values (ChainCase { 2, 512 }, ChainCase { 1, 512 }, ChainCase { 2, 100 }),
                          [] (const auto& testInfo) {
                              // Yields names such as StereoBlock512, MonoBlock512 and
                              // StereoBlock100.
                              return std::string (testInfo.param.numChannels == 1 ? "Mono" : "Stereo") + "Block"
                                  + std::to_string (testInfo.param.blockSize);
                          });
} // namespace
