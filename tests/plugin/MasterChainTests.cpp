/*
 * Tests the master chain's space, drive and volume stages and its level meter one stage at a time,
 * through Chain helpers that call a stage directly on a buffer, and tests the whole chain through
 * processBlock. Test signals come from three builders: constant, sine and impulse. Most tests
 * prepare the fixture's processor, set parameters through it, and compare the result with a second
 * PadProcessor prepared and set the same way. Many checks demand exact equality, so they pin down
 * the chain's arithmetic, its 882-step ramps at 44.1 kHz, and the state it is left in after each
 * prepare.
 */
#include "tests/plugin/ProcessorFixture.h"
#include "tests/support/BufferChecks.h"

#include <cmath>
#include <map>

namespace
{
// The chain's stages one at a time, for signals no voice could make.
struct Chain
{
    // numOutputs defaults to stereo; passing 1 sends the buffer down applySpace's mono path.
    static void space (PadProcessor& p, juce::AudioBuffer<float>& b, int numOutputs = 2) { p.masterChain.applySpace (b, b.getNumSamples(), numOutputs); }
    static void drive (PadProcessor& p, juce::AudioBuffer<float>& b) { p.masterChain.applyDrive (b, b.getNumSamples()); }
    static void volume (PadProcessor& p, juce::AudioBuffer<float>& b) { p.masterChain.applyVolume (b, b.getNumSamples(), b.getNumChannels()); }
    // publishLevel writes the block's level into the processor's outputLevel, which the last test
    // reads back.
    static void level (PadProcessor& p, juce::AudioBuffer<float>& b) { MasterChain::publishLevel (b, b.getNumSamples(), p.outputLevel); }
    static const juce::SmoothedValue<float>& driveGain (const PadProcessor& p) { return p.masterChain.getDriveGain(); }
};

// Every sample of every channel is set to value; a numSamples of zero gives an empty buffer.
juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        std::fill (buffer.getWritePointer (c), buffer.getWritePointer (c) + numSamples, value);
    return buffer;
}

// The sine starts at phase zero with equal channels. At 441 Hz and 44.1 kHz one period is exactly
// 100 samples, and sample 25 of each period is the peak.
juce::AudioBuffer<float> sine (int numSamples, float amplitude, double frequency, double sampleRate)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, value);
    }
    return buffer;
}

// clear() is needed because an AudioBuffer's constructor leaves its samples unset; only sample 0
// of each channel is 1.
juce::AudioBuffer<float> impulse (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    return buffer;
}
} // namespace

using MasterChainTest = ProcessorTest;

// Turning space off fades the return out over the ramp, then empties the
// reverb: raising space later starts from silence, not from the old tail.
TEST_F (MasterChainTest, SpaceOffFadesTheReturnThenForgetsTheTail)
{
    prepare();
    set ("space", 0.5f);

    // The tail of an impulse, uninterrupted.
    PadProcessor reference;
    reference.prepareToPlay (44100.0, 512);
    reference.apvts.getParameter ("space")->setValueNotifyingHost (0.5f);
    auto expected = impulse (512);
    Chain::space (reference, expected);
    // 1024 silent samples carry the reference's tail on from where the 512-sample impulse block
    // left it.
    auto uninterrupted = constant (2, 1024, 0.0f);
    Chain::space (reference, uninterrupted);

    auto first = impulse (512);
    Chain::space (processor, first);
    // The same settings and the same input must give the same bits.
    EXPECT_TRUE (zel::test::identical (first, expected));

    // 0.001 is treated as space off: the loop below expects the return to fade to nothing.
    set ("space", 0.001f);
    auto fading = constant (2, 1024, 0.0f);
    Chain::space (processor, fading);
    constexpr int rampSteps = 882; // 20 ms at 44.1 kHz
    for (int i = 0; i < 1024; ++i)
    {
        // share is the ramp's gain after sample i, 1 - (i + 1) / 882. Sample 0 keeps 881/882 of
        // the tail, sample 440 keeps half, and from sample 881 to 1023 the gain is 0, so those
        // samples must be silent.
        const float share = 1.0f - static_cast<float> (juce::jmin (i + 1, rampSteps)) / rampSteps;
        ASSERT_NEAR (fading.getSample (0, i), uninterrupted.getSample (0, i) * share, 1e-6f) << "sample " << i;
    }

    set ("space", 0.5f);
    // Once space is back, 4096 samples of silence must give exact zeros, because the reverb was
    // emptied when the fade ended.
    auto silent = constant (2, 4096, 0.0f);
    Chain::space (processor, silent);
    EXPECT_EQ (silent.getMagnitude (0, 4096), 0.0f) << "the old tail is gone";
}

// A new prepare sets the reverb back to its defaults; the space it plays at
// must come back with the next block, though the control has not moved.
TEST_F (MasterChainTest, SpaceHoldsAcrossANewPrepare)
{
    prepare();
    set ("space", 0.8f);
    auto before = impulse (512);
    Chain::space (processor, before);

    // The processor is prepared again at another rate while the control stays at 0.8. fresh is a
    // new instance set the same way, so the two must match from the first block on.
    processor.prepareToPlay (48000.0, 512);
    PadProcessor fresh;
    fresh.prepareToPlay (48000.0, 512);
    fresh.apvts.getParameter ("space")->setValueNotifyingHost (0.8f);

    for (int block = 0; block < 4; ++block)
    {
        // The impulse goes in block 0 and silence after it, so blocks 1 to 3 compare only the
        // tail.
        auto ours = block == 0 ? impulse (512) : constant (2, 512, 0.0f);
        // theirs copies the input before either side processes it, so both start from the same
        // samples.
        auto theirs = ours;
        Chain::space (processor, ours);
        Chain::space (fresh, theirs);
        EXPECT_TRUE (zel::test::identical (ours, theirs)) << "block " << block;
    }
}

// A mono output feeds the reverb its one channel on both sides and takes back
// the mean of the reverb's two sides.
TEST_F (MasterChainTest, MonoOutputHearsTheMeanOfTheReverbsSides)
{
    prepare();
    set ("space", 1.0f);
    PadProcessor stereo;
    stereo.prepareToPlay (44100.0, 512);
    stereo.apvts.getParameter ("space")->setValueNotifyingHost (1.0f);

    // A second instance runs the stereo path at the same settings, while mono is a one-channel
    // buffer holding the same impulse.
    auto both = impulse (4096);
    Chain::space (stereo, both);
    juce::AudioBuffer<float> mono (1, 4096);
    mono.copyFrom (0, 0, impulse (4096), 0, 0, 4096);
    Chain::space (processor, mono, 1);

    const auto dry = impulse (4096);
    for (int i = 0; i < 4096; ++i)
    {
        // Subtracting the dry impulse leaves only the reverb's return on each side; the check
        // treats the dry signal as passing through at unit gain.
        const float left = both.getSample (0, i) - dry.getSample (0, i);
        const float right = both.getSample (1, i) - dry.getSample (1, i);
        ASSERT_NEAR (mono.getSample (0, i) - dry.getSample (0, i), (left + right) * 0.5f, 1e-7f) << "sample " << i;
    }
    // Samples 1000 to 4095 must still carry a tail above 1e-3, so the mean check above is not met
    // by silence alone.
    EXPECT_GT (mono.getMagnitude (0, 1000, 3096), 1e-3f) << "the tail is heard";
}

TEST_F (MasterChainTest, PrepareWhileRingingSilencesTheReverbAndClearsTheDrive)
{
    prepare();
    set ("space", 1.0f);
    set ("drive", 0.0f);
    set ("volume", 0.0f);
    auto ring = impulse (4096);
    Chain::space (processor, ring);
    auto stillRinging = constant (2, 512, 0.0f);
    // The reverb is still ringing in a second, silent block.
    Chain::space (processor, stillRinging);
    ASSERT_GT (stillRinging.getMagnitude (0, 512), 0.0f);
    auto driven = constant (2, 512, 0.5f);
    // Feeding the drive 0.5 leaves its memory away from rest before the prepare.
    Chain::drive (processor, driven);

    // This prepare comes while both stages hold state.
    prepare();
    auto after = constant (2, 4096, 0.0f);
    Chain::space (processor, after);
    EXPECT_EQ (after.getMagnitude (0, 4096), 0.0f);

    auto silent = constant (2, 4, 0.0f);
    Chain::drive (processor, silent);
    EXPECT_EQ (silent.getMagnitude (0, 4), 0.0f) << "the drive's memory rests where silence leaves it";
}

TEST_F (MasterChainTest, SilenceGivesExactZerosFromTheFirstSampleAfterEveryPrepare)
{
    // Every pair of drive and volume values is tried, and each instance is prepared twice, at 44.1
    // then at 96 kHz.
    for (float drive : { 0.0f, 0.1f, 1.0f })
        for (float volume : { -60.0f, 6.0f })
        {
            SCOPED_TRACE ("drive " + juce::String (drive) + ", volume " + juce::String (volume));
            PadProcessor p;
            p.apvts.getParameter ("drive")->setValueNotifyingHost (drive);
            auto* volumeParameter = p.apvts.getParameter ("volume");
            // Volume is given in dB, so it is mapped to the 0..1 range with convertTo0to1 before
            // setValueNotifyingHost.
            volumeParameter->setValueNotifyingHost (volumeParameter->convertTo0to1 (volume));

            for (double rate : { 44100.0, 96000.0 })
            {
                p.prepareToPlay (rate, 512);
                // The buffer is not cleared first, so an all-zero result also requires
                // processBlock to write every output sample.
                juce::AudioBuffer<float> block (2, 512);
                juce::MidiBuffer midi;
                p.processBlock (block, midi);
                EXPECT_EQ (block.getMagnitude (0, 512), 0.0f) << rate << " Hz";

                // Leave the chain's memories full before the next prepare.
                auto loud = sine (512, 0.9f, 440.0, rate);
                // Space and then drive run on the same loud buffer, leaving both memories full for
                // the next prepare.
                Chain::space (p, loud);
                Chain::drive (p, loud);
            }
        }
}

TEST_F (MasterChainTest, AFreshInstancePlaysAtItsVolumeFromTheFirstSample)
{
    // Volume is the last stage: at -60 dB every sample is the 0 dB sample times 0.001.
    auto render = [] (float volume) {
        PadProcessor p;
        auto* parameter = p.apvts.getParameter ("volume");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (volume));
        // Attack at the bottom of its range lets the note sound at once, so the peak check below
        // is meaningful within 0.1 s.
        p.apvts.getParameter ("attack")->setValueNotifyingHost (0.0f);
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> whole (2, 4800);
        // 4800 samples at 48 kHz, in ten blocks of 480, with a note-on only in the first block.
        for (int start = 0; start < 4800; start += 480)
        {
            juce::AudioBuffer<float> block (2, 480);
            juce::MidiBuffer midi;
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
            p.processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                whole.copyFrom (c, start, block, c, 0, 480);
        }
        return whole;
    };
    const auto unity = render (0.0f);
    const auto quiet = render (-60.0f);
    // decibelsToGain(-60) is 0.001.
    const float gain = juce::Decibels::decibelsToGain (-60.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4800; ++i)
            ASSERT_EQ (quiet.getSample (c, i), unity.getSample (c, i) * gain) << "channel " << c << " sample " << i;
    // This guards against both renders being silent, which would pass the comparison trivially.
    EXPECT_GT (unity.getMagnitude (0, 4800), 0.01f);
}

// An LV2 host sets values only as it runs its first block, after prepare; other hosts may run
// silent blocks first. Until the first sound the values stand at once, so the start is what it
// is when they are set before prepare.
TEST_F (MasterChainTest, ValuesSetBeforeTheFirstSoundStandFromItsFirstSample)
{
    constexpr int blockSize = 480; // half a glide at 48 kHz
    constexpr int noteBlock = 3;
    constexpr int numBlocks = 20;
    // Each map's ids are passed to setParameter as raw UTF-8, together with their plain values.
    const std::map<juce::String, float> firstValues { { "volume", -60.0f }, { "attack", 0.05f } };
    const std::map<juce::String, float> secondValues { { "drive", 0.8f }, { "space", 0.9f }, { "bright", 0.2f } };

    // Blocks before the note's are silent; -1 sets the values before prepare.
    struct Timing
    {
        // Each field is the index of the block the set happens before, with -1 meaning before
        // prepare; blocks 0 to 2 are silent.
        int firstValuesBeforeBlock, secondValuesBeforeBlock;
    };
    const auto render = [&] (Timing timing) {
        PadProcessor p;
        const auto set = [&] (const std::map<juce::String, float>& values) {
            for (const auto& [id, value] : values)
                zel::test::setParameter (p.apvts, id.toRawUTF8(), value);
        };
        const auto setDue = [&] (int block) {
            if (timing.firstValuesBeforeBlock == block)
                set (firstValues);
            if (timing.secondValuesBeforeBlock == block)
                set (secondValues);
        };
        setDue (-1);
        p.setRateAndBufferSizeDetails (48000.0, blockSize);
        p.prepareToPlay (48000.0, blockSize);

        juce::AudioBuffer<float> whole (2, numBlocks * blockSize);
        for (int b = 0; b < numBlocks; ++b)
        {
            setDue (b);
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            if (b == noteBlock)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
            p.processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                whole.copyFrom (c, b * blockSize, block, c, 0, blockSize);
        }
        return whole;
    };

    // The reference render sets every value before prepare.
    const auto setBeforePrepare = render ({ -1, -1 });
    ASSERT_GT (setBeforePrepare.getMagnitude (0, setBeforePrepare.getNumSamples()), 0.0f);
    // Every timing sets all values by block 3, the note's block. The cases are both sets at the
    // note, both before block 0, the first before block 1 and the second before block 2, and the
    // first before prepare with the second at the note. Each render must equal the reference
    // sample for sample.
    for (const auto timing : { Timing { noteBlock, noteBlock }, Timing { 0, 0 }, Timing { 1, noteBlock - 1 }, Timing { -1, noteBlock } })
    {
        SCOPED_TRACE ("values set before blocks " + juce::String (timing.firstValuesBeforeBlock) + " and " + juce::String (timing.secondValuesBeforeBlock));
        const auto setLater = render (timing);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < setLater.getNumSamples(); ++i)
                ASSERT_EQ (setLater.getSample (c, i), setBeforePrepare.getSample (c, i)) << "channel " << c << " sample " << i;
    }
}

TEST_F (MasterChainTest, DriveGainAndClipping)
{
    struct Case
    {
        float drive;
        float amplitude;
        float expectedMax;
        float expectedMin;
    };
    // Small signals come out about 1.6 dB louder at drive 0; full scale at drive 1
    // clips asymmetrically towards (±1 - tanh(0.3)) / tanh(24).
    const Case cases[] {
        { 0.0f, 0.001f, 0.001f * 1.2007f, -0.001f * 1.2007f },
        { 1.0f, 1.0f, 0.7087f, -1.2913f },
    };
    for (const auto& c : cases)
    {
        PadProcessor p;
        p.apvts.getParameter ("drive")->setValueNotifyingHost (c.drive);
        p.prepareToPlay (44100.0, 512);
        // 2048 samples settle the shaper's memory first. The 2000-sample block then holds 20 whole
        // periods and reaches both exact peaks.
        auto settle = sine (2048, c.amplitude, 441.0, 44100.0);
        Chain::drive (p, settle);
        auto block = sine (2000, c.amplitude, 441.0, 44100.0);
        Chain::drive (p, block);

        const auto range = block.findMinMax (0, 0, 2000);
        // The tolerance is 1 % of each expected value, so 1.2007 at drive 0 is about a 1.59 dB
        // gain.
        EXPECT_NEAR (range.getEnd(), c.expectedMax, std::abs (c.expectedMax) * 0.01f) << "drive " << c.drive;
        EXPECT_NEAR (range.getStart(), c.expectedMin, std::abs (c.expectedMin) * 0.01f) << "drive " << c.drive;
    }
}

TEST_F (MasterChainTest, DriveRampMovesBothChannelsTogetherOverItsWholeLength)
{
    set ("drive", 0.0f);
    prepare (44100.0, 512); // 882 ramp steps
    auto warm = constant (2, 512, 0.1f);
    // Processing first at drive 0 leaves the gain's smoother settled before the change.
    Chain::drive (processor, warm);

    set ("drive", 1.0f);
    // The gain now ramps to 24 over 882 samples: this block takes 512 of those steps and the next
    // block takes the remaining 370.
    auto first = constant (2, 512, 0.1f);
    Chain::drive (processor, first);
    auto second = constant (2, 512, 0.1f);
    Chain::drive (processor, second);

    // Both channels must move through the ramp in lockstep, with bit-equal samples.
    for (const auto* block : { &first, &second })
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block->getSample (0, i), block->getSample (1, i)) << "sample " << i;

    // The shaper averages over the step from the previous sample, so a steady input
    // gives the full-gain value only once two neighbouring samples share the gain
    // of 24: the ramp's 882nd value falls on sample 369 of the second block.
    const float full = second.getSample (0, 511);
    for (int i = 370; i < 512; ++i)
        ASSERT_EQ (second.getSample (0, i), full) << i;
    EXPECT_NE (second.getSample (0, 369), full) << "sample 368 was still ramping";
    EXPECT_LT (first.getSample (0, 511), full) << "still ramping at the end of the first block";
    // After the ramp the smoother sits at 24, the gain at drive 1.
    EXPECT_FLOAT_EQ (Chain::driveGain (processor).getCurrentValue(), 24.0f);
}

TEST_F (MasterChainTest, VolumeGainAndLinearRamp)
{
    // Preparing at 0 dB first makes the change to -60 dB that follows glide instead of jumping.
    set ("volume", 0.0f);
    prepare (44100.0, 512);
    set ("volume", -60.0f);
    auto ramp = constant (2, 882, 1.0f);
    Chain::volume (processor, ramp);
    // Sample 440 is halfway through the 882 steps; a glide that is linear in gain from 1 to 0.001
    // gives about 0.5 there.
    EXPECT_GT (ramp.getSample (0, 440), 0.4f) << "a change after prepare glides";
    auto settled = constant (2, 256, 1.0f);
    // The glide ended with the 882-sample block, so every sample of the next block is 0.001.
    Chain::volume (processor, settled);
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (settled.getSample (1, i), 0.001f);

    set ("volume", 6.0f);
    auto rise = constant (2, 882, 1.0f);
    Chain::volume (processor, rise);
    const float target = juce::Decibels::decibelsToGain (6.0f);
    // The glide is linear in gain rather than in dB: it runs from 0.001 to about 1.995 in 882
    // equal steps, and sample i carries step i + 1.
    const float step = (target - 0.001f) / 882.0f;
    for (int i : { 0, 100, 440, 881 })
        EXPECT_NEAR (rise.getSample (0, i), 0.001f + step * static_cast<float> (i + 1), 1e-4f) << i;
    EXPECT_FLOAT_EQ (rise.getSample (0, 881), target);
}

TEST_F (MasterChainTest, SmoothersTakeNewTargetsAtOnceBeforeTheFirstPrepare)
{
    // Without any prepare, the first target is taken at once, so the very first sample is already
    // 0.001.
    set ("volume", -60.0f);
    auto block = constant (2, 4, 1.0f);
    Chain::volume (processor, block);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 0.001f);
}

TEST_F (MasterChainTest, LevelIsTheBlocksLargestMagnitude)
{
    prepare();
    // The level is the largest absolute value across both channels, so -1.5 on channel 1 outweighs
    // 0.25 everywhere else.
    auto block = constant (2, 256, 0.25f);
    block.setSample (1, 100, -1.5f);
    Chain::level (processor, block);
    EXPECT_EQ (processor.outputLevel.load(), 1.5f);

    // A zero-length block publishes 0.
    auto empty = constant (2, 0, 0.0f);
    Chain::level (processor, empty);
    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
}
