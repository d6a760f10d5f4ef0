#include "tests/plugin/ProcessorFixture.h"

#include <cmath>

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
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock encode (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    return block;
}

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
    EXPECT_EQ (tree.getNumChildren(), 9);
    EXPECT_EQ (encode (tree), block) << "no header, version or trailing bytes";
    EXPECT_FLOAT_EQ (static_cast<float> (tree.getChildWithProperty ("id", "bright").getProperty ("value")), 0.2f);
}

TEST_F (State, SaveReplacesWhateverTheBlockHeld)
{
    juce::MemoryBlock block (100000, true);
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
    cases.emplace_back();                                  // empty
    cases.emplace_back (good.getData(), 1);                // a lone byte
    cases.emplace_back (good.getData(), good.getSize() / 2); // cut in half
    cases.emplace_back (good.getData(), good.getSize() - 1); // one byte short
    for (int i = 0; i < 20; ++i)
    {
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
    for (const auto& bytes : absurd)
        cases.emplace_back (bytes, sizeof (bytes));

    for (size_t i = 0; i < cases.size(); ++i)
    {
        restore (processor, cases[i]);
        EXPECT_EQ (parameterValues (processor), before) << "case " << i;
    }
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (good.getData(), -5);
    EXPECT_EQ (parameterValues (processor), before);
}

TEST_F (State, DeeplyNestedTreesAreRefusedWithoutExhaustingTheStack)
{
    const auto before = parameterValues (processor);
    juce::MemoryOutputStream stream;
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
    const auto before = parameterValues (processor);

    // Missing parameters keep their values; unknown IDs are ignored; the tree's
    // type is not checked; a child without a value means the default.
    restore (processor, encode (paramTree ({ { "bright", 0.25f }, { "nonsense", 3.0f }, { "volume", juce::var() } }, "SOMETHING_ELSE")));
    auto after = parameterValues (processor);
    EXPECT_FLOAT_EQ (after.at ("bright"), 0.25f);
    EXPECT_FLOAT_EQ (after.at ("volume"), -10.0f);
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
        set (c.id, juce::String (c.id) == "attack" ? 3.0f : 0.5f);
        const float previous = processor.apvts.getRawParameterValue (c.id)->load();
        restore (processor, encode (paramTree ({ { c.id, c.stored } })));
        const float now = processor.apvts.getRawParameterValue (c.id)->load();
        EXPECT_NEAR (now, std::isnan (c.expected) ? previous : c.expected, 1e-4f) << c.id << " = " << c.stored;
        expectInRange (processor);
    }
}

TEST_F (State, StringValuesReadAsTheirLeadingNumber)
{
    restore (processor, encode (paramTree ({ { "bright", "0.75" }, { "motion", "garbage" } })));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("bright")->load(), 0.75f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("motion")->load(), 0.0f);
    expectInRange (processor);
}

TEST_F (State, ChildrenWhoseIdIsNotTextAreIgnored)
{
    set ("bright", 0.3f);
    auto tree = paramTree ({ { "motion", 0.8f } });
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
