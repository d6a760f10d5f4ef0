/*
 * Tests how the processor saves and restores its parameters as a serialised value tree. Helpers
 * save and restore through the processor's state calls, encode a tree exactly as the framework
 * writes one, build PARAMETERS trees from id and value pairs, and check that every parameter is
 * finite and in range. The cases pin down the format and show that corrupt, truncated or deeply
 * nested bytes change nothing. They also fix the per-child rules: only numbers count, values are
 * limited to range, the first child naming a parameter wins, and unknown or non-text ids are
 * ignored. Two tests read stored files and call SavedState::read directly.
 */
#include "plugin/SavedStateRestore.h"
#include "plugin/SavedStateStream.h"
#include "tests/plugin/ProcessorFixture.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <utility>

namespace
{
juce::MemoryBlock save (PadProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (PadProcessor& processor, const juce::MemoryBlock& block)
{
    // The size is narrowed to int because setStateInformation takes an int.
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Writes only the tree's own bytes, so the result can be compared byte for byte with a save or
// passed straight to restore.
juce::MemoryBlock encode (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    return block;
}

// A void var leaves the child without a value property, so a test can name a parameter without
// giving it a value; type lets a test use another tree type.
juce::ValueTree paramTree (std::initializer_list<std::pair<const char*, juce::var>> entries, const char* type = "PARAMETERS")
{
    juce::ValueTree tree (type);
    for (const auto& [id, value] : entries)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        if (! value.isVoid())
            child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

void expectInRange (PadProcessor& processor)
{
    for (const auto* id : allParameterIds)
    {
        auto* parameter = processor.apvts.getParameter (id);
        const float value = processor.apvts.getRawParameterValue (id)->load();
        // Both the raw value and the parameter's normalised value must be finite, so a NaN or
        // infinity left by a restore is caught either way.
        EXPECT_TRUE (std::isfinite (value)) << id;
        EXPECT_GE (value, parameter->getNormalisableRange().start) << id;
        EXPECT_LE (value, parameter->getNormalisableRange().end) << id;
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << id;
    }
}
} // namespace

using State = ProcessorTest;

TEST_F (State, IsTheParameterTreeAndNothingElse)
{
    set ("bright", 0.2f);
    const auto block = save (processor);
    const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    EXPECT_EQ (tree.getType().toString(), "PARAMETERS");
    EXPECT_EQ (tree.getNumProperties(), 0);
    // Nine children, one per parameter.
    EXPECT_EQ (tree.getNumChildren(), 9);
    // Re-encoding the parsed tree must reproduce the saved bytes exactly.
    EXPECT_EQ (encode (tree), block) << "no header, version or trailing bytes";
    EXPECT_FLOAT_EQ (static_cast<float> (tree.getChildWithProperty ("id", "bright").getProperty ("value")), 0.2f);
}

TEST_F (State, SaveReplacesWhateverTheBlockHeld)
{
    juce::MemoryBlock block (100000, true);
    // The block starts as 100000 zeroed bytes and must end up equal to a fresh save, so nothing of
    // its old content survives.
    processor.getStateInformation (block);
    EXPECT_EQ (block, save (processor));
}

TEST_F (State, RoundTripIntoAFreshInstanceLeavesItsProgramAlone)
{
    processor.setCurrentProgram (3);
    set ("space", 0.77f);
    set ("drive", 0.33f);
    set ("volume", -21.5f);
    const auto saved = save (processor);

    PadProcessor fresh;
    restore (fresh, saved);
    EXPECT_EQ (parameterValues (fresh), parameterValues (processor));
    // Restoring sets parameters only: the fresh instance stays at program 0 although the values
    // came from program 3.
    EXPECT_EQ (fresh.getCurrentProgram(), 0);
}

TEST_F (State, UnreadableDataChangesNothing)
{
    set ("bright", 0.123f);
    set ("volume", -42.0f);
    const auto before = parameterValues (processor);
    const auto good = save (processor);

    juce::Random random (42);
    std::vector<juce::MemoryBlock> cases;
    cases.emplace_back(); // empty
    cases.emplace_back (good.getData(), 1); // a lone byte
    cases.emplace_back (good.getData(), good.getSize() / 2); // cut in half
    cases.emplace_back (good.getData(), good.getSize() - 1); // one byte short
    for (int i = 0; i < 20; ++i)
    {
        // Twenty random blocks of 1 to 400 bytes, since nextInt (400) gives 0 to 399; the seed
        // keeps them the same on every run.
        juce::MemoryBlock noise (static_cast<size_t> (1 + random.nextInt (400)));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        cases.push_back (noise);
    }
    // Counts that claim more than the block holds: a billion children, properties
    // and array items, and a negative count.
    const unsigned char absurd[][24] {
        { 'P', 0, 0, 4, 0, 0xca, 0x9a, 0x3b },
        { 'P', 0, 4, 0, 0xca, 0x9a, 0x3b, 'v', 0, 1, 2 },
        { 'P', 0, 1, 1, 'v', 0, 1, 10, 7, 4, 0, 0xca, 0x9a, 0x3b },
        { 'P', 0, 0x81, 5, 0 },
        { 'P', 0, 1, 1, 'v', 0, 0x84, 0, 0, 0, 0x80, 5 },
    };
    // Each row is padded with zeros to 24 bytes and passed whole, so the trailing zeros belong to
    // each case.
    for (const auto& bytes : absurd)
        cases.emplace_back (bytes, sizeof (bytes));

    for (size_t i = 0; i < cases.size(); ++i)
    {
        restore (processor, cases[i]);
        EXPECT_EQ (parameterValues (processor), before) << "case " << i;
    }
    // A null pointer with a positive size and a negative size must both be refused.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (good.getData(), -5);
    EXPECT_EQ (parameterValues (processor), before);
}

TEST_F (State, DeeplyNestedTreesAreRefusedWithoutExhaustingTheStack)
{
    const auto before = parameterValues (processor);
    juce::MemoryOutputStream stream;
    // 200000 levels, each a type name with no properties and one child, closed by a leaf; restore
    // has to refuse the depth and keep the values as they were.
    constexpr int depth = 200000;
    for (int i = 0; i < depth; ++i)
    {
        stream.writeString ("T");
        stream.writeCompressedInt (0); // properties
        stream.writeCompressedInt (1); // one child, the next level
    }
    stream.writeString ("T");
    stream.writeCompressedInt (0);
    stream.writeCompressedInt (0);
    processor.setStateInformation (stream.getData(), static_cast<int> (stream.getDataSize()));
    EXPECT_EQ (parameterValues (processor), before);
}

TEST_F (State, ReadableTreesApplyWhatTheyHoldAndKeepTheRest)
{
    set ("motion", 0.9f);
    set ("drive", 0.7f);
    set ("volume", -33.0f);
    const auto before = parameterValues (processor);

    // Missing parameters keep their values; unknown IDs are ignored; the tree's
    // type is not checked; a child without a value keeps the value too.
    restore (processor, encode (paramTree ({ { "bright", 0.25f }, { "nonsense", 3.0f }, { "volume", juce::var() } }, "SOMETHING_ELSE")));
    auto after = parameterValues (processor);
    EXPECT_FLOAT_EQ (after.at ("bright"), 0.25f);
    // The volume child had no value, so volume keeps -33.
    EXPECT_EQ (after.at ("volume"), before.at ("volume"));
    EXPECT_EQ (after.at ("motion"), before.at ("motion"));
    EXPECT_EQ (after.at ("drive"), before.at ("drive"));
    expectInRange (processor);
}

TEST_F (State, ValuesNoParameterCouldTakeAreLimited)
{
    struct Case
    {
        const char* id;
        double stored;
        float expected; // NaN: the parameter keeps its value
    };
    const float keep = std::numeric_limits<float>::quiet_NaN();
    // Numbers past either end are limited to it, infinities included: bright to 0..1, attack up to
    // 0.05, release down to 12, volume to -60..6. A NaN is ignored rather than limited.
    const Case cases[] {
        { "bright", 7.0, 1.0f },
        { "bright", -3.0, 0.0f },
        { "attack", 0.0, 0.05f },
        { "release", 1e30, 12.0f },
        { "volume", std::numeric_limits<double>::infinity(), 6.0f },
        { "volume", -std::numeric_limits<double>::infinity(), -60.0f },
        { "space", std::numeric_limits<double>::quiet_NaN(), keep },
        { "attack", std::numeric_limits<double>::quiet_NaN(), keep },
    };
    for (const auto& c : cases)
    {
        // Attack starts at 3 and the others at 0.5, away from the limits expected, so a limited
        // value can be told apart from an unchanged one.
        set (c.id, juce::String (c.id) == "attack" ? 3.0f : 0.5f);
        const float previous = processor.apvts.getRawParameterValue (c.id)->load();
        restore (processor, encode (paramTree ({ { c.id, c.stored } })));
        const float now = processor.apvts.getRawParameterValue (c.id)->load();
        EXPECT_NEAR (now, std::isnan (c.expected) ? previous : c.expected, 1e-4f) << c.id << " = " << c.stored;
        expectInRange (processor);
    }
}

TEST_F (State, OnlyANumberRestoresAValue)
{
    juce::MemoryBlock binary;
    binary.append ("\x00\x01", 2);
    // Text holding a number is refused too; only values stored as numbers count.
    const std::pair<const char*, juce::var> notNumbers[] {
        { "no value", juce::var() },
        { "numeric text", "0.75" },
        { "text", "garbage" },
        { "list", juce::Array<juce::var> { 0.1, 0.2 } },
        { "binary", binary },
        { "true", true },
    };
    for (const auto& [what, stored] : notNumbers)
    {
        set ("motion", 0.3f);
        // bright in the same tree shows that the rest still applies when one child is refused.
        restore (processor, encode (paramTree ({ { "motion", stored }, { "bright", 0.6f } })));
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("motion")->load(), 0.3f) << what;
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("bright")->load(), 0.6f) << what;
        expectInRange (processor);
    }

    // Whole numbers are numbers, however they were stored.
    restore (processor, encode (paramTree ({ { "volume", -20 }, { "release", juce::int64 { 9 } } })));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("volume")->load(), -20.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("release")->load(), 9.0f);
}

TEST_F (State, TheFirstChildNamingAParameterWinsAndRepeatsAreDropped)
{
    set ("motion", 0.3f);
    set ("odd", 0.2f);
    // The first child naming a parameter decides it even when its value is unusable. bright takes
    // 0.25 and drive 0.4, while motion stays 0.3 (first entry NaN) and odd stays 0.2 (first entry
    // has no value).
    juce::ValueTree tree = paramTree ({
        { "bright", 0.25f },
        { "bright", 0.9f },
        { "motion", std::numeric_limits<double>::quiet_NaN() }, // first and not a number: motion keeps 0.3
        { "motion", 0.8f },
        { "drive", 0.4f },
        { "drive", std::numeric_limits<double>::quiet_NaN() },
        { "odd", juce::var() },
        { "odd", 0.7f },
    });
    juce::ValueTree withoutId ("PARAM");
    withoutId.setProperty ("value", 0.5, nullptr);
    // A child with a value but no id matches no parameter and is ignored.
    tree.appendChild (withoutId, nullptr);
    restore (processor, encode (tree));

    const auto after = parameterValues (processor);
    EXPECT_FLOAT_EQ (after.at ("bright"), 0.25f);
    EXPECT_FLOAT_EQ (after.at ("motion"), 0.3f);
    EXPECT_FLOAT_EQ (after.at ("drive"), 0.4f);
    EXPECT_FLOAT_EQ (after.at ("odd"), 0.2f);
    expectInRange (processor);

    // What is saved next holds each parameter once, in the order the tree named them and then
    // the rest, and nothing else.
    const auto block = save (processor);
    const auto saved = juce::ValueTree::readFromData (block.getData(), block.getSize());
    const char* expectedOrder[] { "bright", "motion", "drive", "odd", "shimmer", "attack", "release", "space", "volume" };
    ASSERT_EQ (saved.getNumChildren(), static_cast<int> (std::size (expectedOrder)));
    for (int i = 0; i < saved.getNumChildren(); ++i)
    {
        EXPECT_EQ (saved.getChild (i).getProperty ("id").toString(), expectedOrder[i]);
        // Every value is written as a double, whatever type the restored tree held.
        EXPECT_TRUE (saved.getChild (i).getProperty ("value").isDouble());
    }
}

TEST_F (State, KeptFuzzerFindingsLeaveFiniteParametersAndFiniteSound)
{
    const juce::File folder (ZELPAD_FUZZ_REGRESSIONS);
    const auto findings = folder.findChildFiles (juce::File::findFiles, false);
    // The folder must hold at least one file, so the test cannot pass with nothing to check.
    ASSERT_FALSE (findings.isEmpty()) << folder.getFullPathName();

    prepare();
    for (const auto& finding : findings)
    {
        SCOPED_TRACE (finding.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (finding.loadFileAsData (bytes));
        restore (processor, bytes);
        expectInRange (processor);

        float peak = 0.0f;
        for (int block = 0; block < 8; ++block)
        {
            // A note starts the first of eight 512-sample blocks. Every sample must be finite, and
            // peak keeps only the last block's magnitude, which must stay above zero.
            const auto buffer = process (512, block == 0 ? noteOn (60) : juce::MidiBuffer {});
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << "block " << block;
            peak = buffer.getMagnitude (0, buffer.getNumSamples());
        }
        EXPECT_GT (peak, 0.0f);
    }
}

TEST_F (State, ChildrenWhoseIdIsNotTextAreIgnored)
{
    set ("bright", 0.3f);
    auto tree = paramTree ({ { "motion", 0.8f } });
    // NaN, integer and array ids each carry a usable value and must all be skipped; motion from
    // the well-formed child still applies.
    for (const auto& strangeId : { juce::var (std::numeric_limits<double>::quiet_NaN()), juce::var (7), juce::var (juce::Array<juce::var> { 1, 2 }) })
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", strangeId, nullptr);
        child.setProperty ("value", 0.9, nullptr);
        tree.appendChild (child, nullptr);
    }
    restore (processor, encode (tree));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("motion")->load(), 0.8f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("bright")->load(), 0.3f);
    expectInRange (processor);
}

// The bare state version 0.1.0 saved, as a host keeps it in a project: its nine values come back.
TEST (SavedState, WhatTheFirstReleaseSavedRestoresItsNineValues)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (juce::File (ZELPAD_SAVED_STATES).getChildFile ("nine-values.state").loadFileAsData (bytes));
    PadProcessor processor;
    processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));

    // Each parameter has its own value, so every one must come from the file.
    const std::map<juce::String, float> saved { { "bright", 0.11f }, { "motion", 0.22f }, { "shimmer", 0.33f }, { "odd", 0.44f }, { "attack", 1.5f }, { "release", 3.25f }, { "space", 0.66f }, { "drive", 0.77f }, { "volume", -12.5f } };
    for (const auto& [id, value] : saved)
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (id)->load(), value) << id;
}

// The framework writes a name back with as many bytes as it decodes from it: a type or property
// name that is not UTF-8 would come out cut short, without its terminator, and the state saved
// next would not read back. Such names are refused as they are read.
TEST (SavedState, NamesThatAreNotUtf8AreRefused)
{
    const std::pair<std::string, bool> letters[] {
        { "B", true },
        { "\xc3\xa9", true },
        { "\xf0\x9f\x8e\xb9", true },
        { "\xf0", false },
        { "\xc2\xc3", false }, // a lead byte where a continuation byte belongs
        { "\xe2\x28\xa1", false },
        { "\xc1\xbf", false }, // overlong
        { "\xed\xa0\x80", false }, // a surrogate
    };
    // Each letter is tried inside both the tree's type name and a property name, and read must
    // accept exactly the valid UTF-8 ones.
    for (const auto& [letter, valid] : letters)
    {
        // Only the letter differs from row to row, so whether read accepts a tree depends on the
        // letter alone.
        const auto type = "P" + letter + std::string ("A\0\0\0", 4);
        const auto property = std::string ("P\0\1\1v", 5) + letter + std::string ("A\0\1\x09\4\0\0\0\0\0\0\xe0\x3f\0", 14);
        EXPECT_EQ (SavedState::read (type.data(), static_cast<int> (type.size())).isValid(), valid) << "type";
        EXPECT_EQ (SavedState::read (property.data(), static_cast<int> (property.size())).isValid(), valid) << "property";
    }
}
