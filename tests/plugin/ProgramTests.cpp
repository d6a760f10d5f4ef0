/*
 * Checks the processor's factory programs through the shared ProcessorTest fixture. It covers the
 * four fixed names, which parameters each preset lists and within what ranges, and that selecting
 * a program writes only those parameters and tells host listeners about each one. It also checks
 * that out-of-range indices and renames leave everything as it was. Whole-state comparisons use
 * the fixture's parameterValues snapshot, taken before and after each call.
 */
#include "plugin/ParameterTable.h"
#include "plugin/Presets.h"
#include "tests/plugin/ProcessorFixture.h"

using Programs = ProcessorTest;

TEST_F (Programs, FourFactoryProgramsWithFixedNames)
{
    EXPECT_EQ (processor.getNumPrograms(), 4);
    const char* names[] { "Living Pad", "Dark Choir", "Bright Halo", "Slow Breath" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (processor.getProgramName (i), names[i]);
    // Indices outside 0..3, on either side, give an empty name rather than failing.
    for (int index : { -1, 4, 100 })
        EXPECT_EQ (processor.getProgramName (index), "") << index;

    // Renaming is ignored, so the factory names stay fixed.
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Living Pad");
}

TEST_F (Programs, FactoryTableListsOnlyVoiceParameters)
{
    const auto& presets = Presets::getFactoryPresets();
    ASSERT_EQ (presets.size(), 4u);
    // Expected entry counts per preset, in the order of the names above; Dark Choir's six is also
    // what the listener test below expects to hear about.
    const size_t counts[] { 3, 6, 4, 5 };
    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (presets[i].values.size(), counts[i]) << presets[i].name;
        for (const auto& [id, value] : presets[i].values)
        {
            const auto* info = Params::find (id.toStdString());
            ASSERT_NE (info, nullptr) << id;
            EXPECT_TRUE (info->minimum <= value && value <= info->maximum) << presets[i].name << " sets " << id << " to " << value;
            // Presets may only touch voice parameters, so the master space, drive and volume keep
            // what the user set when a program changes.
            EXPECT_TRUE (id != "space" && id != "drive" && id != "volume") << presets[i].name << " sets " << id;
        }
    }
}

TEST_F (Programs, FreshInstanceReportsProgramZeroWithDefaults)
{
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // A fresh instance reports program 0 yet holds the parameter defaults, so construction does
    // not apply Living Pad.
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("motion")->load(), 0.5f) << "not Living Pad's 0.6";
}

TEST_F (Programs, SelectingSetsOnlyListedParameters)
{
    // Passing through program 1 first moves the values away, so the checks below prove that
    // selecting 0 writes its listed values.
    processor.setCurrentProgram (1);
    processor.setCurrentProgram (0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    const auto v = parameterValues (processor);
    EXPECT_NEAR (v.at ("odd"), 0.7f, 1e-6f);
    EXPECT_NEAR (v.at ("attack"), 2.0f, 1e-5f);
    EXPECT_NEAR (v.at ("release"), 5.0f, 1e-5f);
    EXPECT_NEAR (v.at ("bright"), 0.5f, 1e-6f);
    EXPECT_NEAR (v.at ("motion"), 0.6f, 1e-6f);
    EXPECT_NEAR (v.at ("shimmer"), 0.4f, 1e-6f);
}

TEST_F (Programs, NoProgramTouchesTheMasterParameters)
{
    set ("space", 0.9f);
    set ("drive", 0.8f);
    set ("volume", -33.0f);
    const auto before = parameterValues (processor);
    for (int program = 0; program < 4; ++program)
    {
        processor.setCurrentProgram (program);
        const auto after = parameterValues (processor);
        for (const auto* id : { "space", "drive", "volume" })
            EXPECT_EQ (after.at (id), before.at (id)) << id << " after program " << program;
    }
}

TEST_F (Programs, OutOfRangeIndicesChangeNothing)
{
    processor.setCurrentProgram (2);
    set ("bright", 0.1f);
    const auto before = parameterValues (processor);
    // The indices reach past both ends, down to the most negative int.
    for (int index : { -1, 4, 1000, std::numeric_limits<int>::min() })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 2) << index;
        EXPECT_EQ (parameterValues (processor), before) << index;
    }
}

TEST_F (Programs, SelectionNotifiesTheHostOfEachListedParameter)
{
    struct Recorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<int> changed;
    } recorder;

    processor.addListener (&recorder);
    processor.setCurrentProgram (1); // Dark Choir: the six voice parameters, in table order
    processor.removeListener (&recorder);
    // Exactly one notification per listed parameter, in table order, and none for the master
    // parameters.
    EXPECT_EQ (recorder.changed, (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
}
