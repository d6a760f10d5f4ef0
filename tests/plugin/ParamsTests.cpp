/*
 * Tests the pad processor's nine parameters and its fixed answers to the host, using GoogleTest. A
 * table of rows gives each parameter's id, name, range, default and default text in host order.
 * The tests fetch parameters by id from the processor's state tree through a helper that throws on
 * an unknown id. The checks cover display formatting, reading typed text, round trips through the
 * normalised form, limiting of host values, tail length, bus layouts and the leading-number
 * reader.
 */
#include "plugin/PadParameter.h"
#include "plugin/Params.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

namespace
{
// One expected parameter; minimum, maximum and defaultValue are in the parameter's own units, and
// defaultText is what the parameter shows at its default.
struct ParameterRow
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    const char* defaultText;
};

// The first test indexes this table by position against processor.getParameters(), so rows must
// stay in host order; the grid test walks each row's minimum to maximum.
const ParameterRow parameterTable[] {
    { "bright", "Brightness", 0.0f, 1.0f, 0.5f, "50 %" },
    { "motion", "Motion", 0.0f, 1.0f, 0.5f, "50 %" },
    { "shimmer", "Shimmer", 0.0f, 1.0f, 0.4f, "40 %" },
    { "odd", "Odd/Even", 0.0f, 1.0f, 0.5f, "50 %" },
    { "attack", "Attack", 0.05f, 8.0f, 1.0f, "1.00 s" },
    { "release", "Release", 0.05f, 12.0f, 2.5f, "2.50 s" },
    { "space", "Space", 0.0f, 1.0f, 0.35f, "35 %" },
    { "drive", "Drive", 0.0f, 1.0f, 0.1f, "10 %" },
    { "volume", "Volume", -60.0f, 6.0f, -10.0f, "-10.0 dB" },
};

// Throwing instead of returning null means a mistyped id fails the test through GoogleTest's
// exception handling rather than dereferencing null.
juce::RangedAudioParameter& parameter (PadProcessor& processor, const char* id)
{
    auto* p = processor.apvts.getParameter (id);
    if (p == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *p;
}
} // namespace

TEST (Parameters, NineInHostOrderWithNamesRangesDefaultsAndTexts)
{
    PadProcessor processor;
    const auto& parameters = processor.getParameters();
    // ASSERT stops the test on a wrong count, so the loop below never indexes past the parameter
    // list.
    ASSERT_EQ (parameters.size(), 9);

    for (int index = 0; index < 9; ++index)
    {
        const auto& row = parameterTable[index];
        SCOPED_TRACE (row.id);
        // Every parameter must be a PadParameter; a failed cast aborts before any member is read
        // through null.
        auto* p = dynamic_cast<PadParameter*> (parameters[index]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (64), row.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, row.minimum);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, row.maximum);
        // This 0.0001 step is the grid that the round-trip tests below walk.
        EXPECT_FLOAT_EQ (p->getNormalisableRange().interval, 0.0001f);
        EXPECT_NEAR (p->get(), row.defaultValue, 1e-6);
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
    }
}

TEST (Parameters, FormattersTruncateAndSwitchUnits)
{
    struct Case
    {
        // Each formatter takes a plain value and an int, which is 3 in every case below.
        juce::String (*format) (float, int);
        float value;
        const char* text;
    };
    // The cases pin the rules: 0.9999 s shows "999 ms" and 0.999 shows "99 %" because both
    // truncate, times of 1 s and above switch to seconds with two decimals, and decibels keep one
    // decimal.
    const Case cases[] {
        { Params::formatTime, 0.05f, "50 ms" },
        { Params::formatTime, 0.9999f, "999 ms" },
        { Params::formatTime, 1.0f, "1.00 s" },
        { Params::formatTime, 12.0f, "12.00 s" },
        { Params::formatPercent, 0.0f, "0 %" },
        { Params::formatPercent, 0.999f, "99 %" },
        { Params::formatPercent, 1.0f, "100 %" },
        { Params::formatPercent, 0.5f, "50 %" },
        // The grid value nearest 0.4 in single precision lies a hair below it.
        { Params::formatPercent, 0.39999998f, "40 %" },
        { Params::formatPercent, 0.0001f, "0 %" },
        { Params::formatDecibels, -60.0f, "-60.0 dB" },
        { Params::formatDecibels, 0.0f, "0.0 dB" },
        { Params::formatDecibels, 6.0f, "6.0 dB" },
        { Params::formatDecibels, -10.0f, "-10.0 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value, 3), c.text) << "value " << c.value;
}

TEST (Parameters, EveryLegalValueOfThePercentParametersShowsItsOwnWholePercent)
{
    PadProcessor processor;
    auto& shimmer = parameter (processor, "shimmer");
    for (int percent = 0; percent <= 100; ++percent)
    {
        // The float nearest percent/100 can lie a hair below it, so truncating formatting must
        // still yield exactly percent and not one less.
        const float value = static_cast<float> (percent) / 100.0f;
        // Goes through convertTo0to1 and getText, the same path a host takes to show a value.
        EXPECT_EQ (shimmer.getText (shimmer.convertTo0to1 (value), 16), juce::String (percent) + " %");
    }
}

// Linear ranges would put the midpoints at 4.025 s for attack and -27 dB for volume; the much
// lower values show skewed ranges, while bright stays linear at 0.5.
TEST (Parameters, SkewedMidpoints)
{
    PadProcessor processor;
    EXPECT_NEAR (parameter (processor, "attack").convertFrom0to1 (0.5f), 0.839f, 0.001f);
    EXPECT_NEAR (parameter (processor, "release").convertFrom0to1 (0.5f), 1.24f, 0.01f);
    EXPECT_NEAR (parameter (processor, "volume").convertFrom0to1 (0.5f), -9.98f, 0.01f);
    EXPECT_NEAR (parameter (processor, "bright").convertFrom0to1 (0.5f), 0.5f, 1e-6f);
}

// Text that cannot be read, or that carries another unit, leaves the parameter where it
// was: before, "abc" on Volume gave 0 dB and "50 %" on Volume +6 dB.
TEST (Parameters, TypedTextReadsItsUnitOrABareNumberAndKeepsTheValueOtherwise)
{
    // NaN marks "keep the value set before"; it is resolved with isnan because NaN never compares
    // equal.
    constexpr float unchanged = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* id;
        const char* text;
        float expected; // in the parameter's own units, or unchanged
    };
    // Units match without regard to case or spaces, a bare number is in the parameter's own units,
    // ms scales by 0.001 ("1e3 ms" gives 1 s), out-of-range numbers clamp (150 % gives 1), and a
    // wrong unit, no number or an overflow keeps the value.
    const Case cases[] {
        { "bright", "50 %", 0.5f },
        { "bright", "50%", 0.5f },
        { "bright", " 12.5 % ", 0.125f },
        { "bright", "0.5", 0.5f },
        { "bright", "+0.25", 0.25f },
        { "bright", "50 ms", unchanged },
        { "bright", "%50", unchanged },
        { "bright", "", unchanged },
        { "attack", "300 ms", 0.3f },
        { "attack", "300ms", 0.3f },
        { "attack", "300 MS", 0.3f },
        { "attack", "1.5 s", 1.5f },
        { "attack", "2S", 2.0f },
        { "attack", "2", 2.0f },
        { "attack", "250 ms", 0.25f },
        { "attack", "1e3 ms", 1.0f },
        { "attack", "2 min", unchanged },
        { "attack", "abc", unchanged },
        { "attack", "1e999 s", unchanged },
        { "release", "9000 ms", 9.0f },
        { "volume", "-6 dB", -6.0f },
        { "volume", "-6dB", -6.0f },
        { "volume", "-6 db", -6.0f },
        { "volume", "-12.5", -12.5f },
        { "volume", "50 %", unchanged },
        { "volume", "abc", unchanged },
        { "space", "35 %", 0.35f },
        { "drive", "100 %", 1.0f },
        { "drive", "150 %", 1.0f },
        { "drive", "-5 %", 0.0f },
    };
    PadProcessor processor;
    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        // Somewhere neither the default nor an end of the range.
        p.setValueNotifyingHost (0.37f);
        const float current = p.convertFrom0to1 (p.getValue());
        const float expected = std::isnan (c.expected) ? current : c.expected;
        // getValueForText answers in normalised form, so it is converted back to own units before
        // comparing.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), expected, 1e-4f) << c.id << " '" << c.text << "'";
    }
}

// Whatever a knob or a host shows, typing it back gives the value it came from, to the
// text's own resolution (whole percents and milliseconds truncate, hundredths of a second and
// tenths of a decibel round); a value on the text's grid comes back as itself.
TEST (Parameters, EveryDisplayedTextReadsBackToItsValue)
{
    PadProcessor processor;
    // Allowed error in own units: a whole percent for truncated percents, and half a hundredth of
    // a second or half a tenth of a decibel where the text rounds.
    const std::pair<const char*, float> resolutions[] { { "bright", 0.01f }, { "attack", 0.005f }, { "release", 0.005f }, { "volume", 0.05f } };
    for (const auto& [id, resolution] : resolutions)
    {
        SCOPED_TRACE (id);
        auto& p = parameter (processor, id);
        const auto& range = p.getNormalisableRange();
        // Counts grid steps over the range, e.g. attack (8 - 0.05) / 0.0001 = 79500; lround
        // absorbs the float error of the division.
        const auto steps = static_cast<int> (std::lround ((range.end - range.start) / range.interval));
        int mismatches = 0;
        for (int step = 0; step <= steps; ++step)
        {
            // Passing the grid value through its normalised form gives the value the parameter can
            // actually hold.
            const float value = p.convertFrom0to1 (p.convertTo0to1 (range.start + range.interval * static_cast<float> (step)));
            const auto text = p.getText (p.convertTo0to1 (value), 64);
            const float readBack = p.convertFrom0to1 (p.getValueForText (text));
            // Below one second the time shows whole milliseconds.
            const float allowed = (juce::String (id) != "volume" && text.endsWith ("ms")) ? 0.001f : resolution;
            // Two grid steps of slack cover the snapping above; the negated comparison also fails
            // on a NaN readBack, and only the first five mismatches are reported.
            if (! (std::abs (readBack - value) <= allowed + 2.0f * range.interval) && mismatches++ < 5)
                ADD_FAILURE() << value << " shows '" << text << "', which reads back as " << readBack;
        }
    }

    // Texts that name a grid value exactly and must read back without loss.
    const std::pair<const char*, const char*> onTheGrid[] {
        { "shimmer", "40 %" },
        { "attack", "300 ms" },
        { "attack", "50 ms" },
        { "attack", "999 ms" },
        { "attack", "1.00 s" },
        { "release", "12.00 s" },
        { "volume", "-60.0 dB" },
        { "volume", "-10.0 dB" },
        { "volume", "6.0 dB" },
    };
    for (const auto& [id, text] : onTheGrid)
    {
        auto& p = parameter (processor, id);
        const float value = p.convertFrom0to1 (p.getValueForText (text));
        // The expected value is the text's leading number scaled by its unit: "300 ms" gives 300 *
        // 0.001 = 0.3, "40 %" gives 0.4, "-10.0 dB" gives -10.
        EXPECT_NEAR (value, juce::String (text).getFloatValue() * (juce::String (text).contains ("ms") ? 0.001f : juce::String (text).contains ("%") ? 0.01f
                                                                                                                                                     : 1.0f),
                     1e-5f)
            << id << " " << text;
        // Formatting the value read back must reproduce the typed text character for character.
        EXPECT_EQ (p.getText (p.getValueForText (text), 64), text);
    }
}

// A value set in its own units, as a preset or an LV2 host sets it, is stored and told back as
// itself: every grid value, written as the float nearest its decimal, survives the trip through
// its normalised form exactly (2 s stays 2, not 1.9999999).
TEST (Parameters, EveryGridValueSurvivesItsNormalisedFormExactly)
{
    PadProcessor processor;
    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        auto& p = dynamic_cast<PadParameter&> (parameter (processor, row.id));
        // Grid ends as integer step counts in double, e.g. volume runs from -600000 to 60000, so
        // the walk does not accumulate float error.
        const auto first = std::llround (static_cast<double> (row.minimum) * 10000.0);
        const auto last = std::llround (static_cast<double> (row.maximum) * 10000.0);
        int mismatches = 0;
        for (auto step = first; step <= last; ++step)
        {
            // Each value is the float nearest step/10000, e.g. step 20000 gives 2.0f.
            const auto value = static_cast<float> (static_cast<double> (step) / 10000.0);
            const auto normalised = p.convertTo0to1 (value);
            p.setValue (normalised);
            // Exact equality is intended: both the stored value and the value told from the
            // normalised form must be the very float that was set.
            if (! (p.get() == value && p.convertFrom0to1 (normalised) == value) && mismatches++ < 5)
                ADD_FAILURE() << std::setprecision (9) << value << " is stored as " << p.get() << " and told as " << p.convertFrom0to1 (normalised);
        }
    }
}

TEST (Parameters, NormalisedValuesFromAHostAreLimitedAndNotANumberIsIgnored)
{
    struct Case
    {
        const char* name;
        float normalised;
        float expected; // in the parameter's own units; NaN: keeps its value
    };
    const float keep = std::numeric_limits<float>::quiet_NaN();
    // NaN of either sign keeps the value; infinities and values past either end clamp to 8 s or
    // 0.05 s, and denormals and -0 land on the minimum.
    const Case cases[] {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), keep },
        { "negative NaN", -std::numeric_limits<float>::quiet_NaN(), keep },
        { "+inf", std::numeric_limits<float>::infinity(), 8.0f },
        { "-inf", -std::numeric_limits<float>::infinity(), 0.05f },
        { "-0", -0.0f, 0.05f },
        { "just above 1", std::nextafter (1.0f, 2.0f), 8.0f },
        { "just below 0", -std::numeric_limits<float>::denorm_min(), 0.05f },
        { "denormal", std::numeric_limits<float>::denorm_min(), 0.05f },
        { "2", 2.0f, 8.0f },
    };
    PadProcessor processor;
    auto& attack = parameter (processor, "attack");
    for (const auto& c : cases)
    {
        // Set to 3 s first so the NaN cases have a known value to keep.
        attack.setValueNotifyingHost (attack.convertTo0to1 (3.0f));
        attack.setValueNotifyingHost (c.normalised);
        const float expected = std::isnan (c.expected) ? 3.0f : c.expected;
        // Reads the atomic value kept in the state tree, so the stored value itself is checked and
        // not only the normalised one.
        const float raw = processor.apvts.getRawParameterValue ("attack")->load();
        EXPECT_FLOAT_EQ (raw, expected) << c.name;
        // Whatever arrives, the normalised value reported afterwards stays within 0 to 1.
        EXPECT_TRUE (attack.getValue() >= 0.0f && attack.getValue() <= 1.0f) << c.name;
    }
}

TEST (Processor, FixedAnswers)
{
    PadProcessor processor;
    EXPECT_EQ (processor.getName(), "ZEL PAD");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 24.0) << "the longest release, then the reverb's longest decay to -120 dB";
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (Processor, TailDoesNotFollowRelease)
{
    PadProcessor processor;
    auto& release = parameter (processor, "release");
    // Normalised 0 puts release at its 0.05 s minimum, yet the tail stays fixed at the longest
    // setting.
    release.setValueNotifyingHost (0.0f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 24.0) << "the longest any setting allows";
}

TEST (Processor, AcceptsMonoAndStereoOutputOnly)
{
    struct Case
    {
        const char* name;
        juce::Array<juce::AudioChannelSet> outputs;
        bool accepted;
    };
    const Case cases[] {
        { "mono", { juce::AudioChannelSet::mono() }, true },
        { "stereo", { juce::AudioChannelSet::stereo() }, true },
        { "5.1", { juce::AudioChannelSet::create5point1() }, false },
        { "quadraphonic", { juce::AudioChannelSet::quadraphonic() }, false },
        { "disabled", { juce::AudioChannelSet::disabled() }, false },
        { "no output bus", {}, false },
    };
    PadProcessor processor;
    for (const auto& c : cases)
    {
        // The layout has no input buses; only its output buses vary per case.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

TEST (Parameters, ALeadingNumberTellsWhereItEndsAndWhetherItIsTooLarge)
{
    // An underflowing exponent reads as 0 and is not too large; length 7 covers the leading space
    // and "1e-400".
    const auto tiny = Params::readLeadingNumber (" 1e-400 %");
    ASSERT_TRUE (tiny.has_value());
    EXPECT_EQ (tiny->value, 0.0);
    EXPECT_FALSE (tiny->tooLarge);
    EXPECT_EQ (tiny->length, 7u);

    // An overflow is reported through tooLarge, still with its length of 5, so callers can reject
    // it.
    const auto huge = Params::readLeadingNumber ("1e400 dB");
    ASSERT_TRUE (huge.has_value());
    EXPECT_TRUE (huge->tooLarge);
    EXPECT_EQ (huge->length, 5u);

    // Text without a leading number yields no result at all.
    EXPECT_FALSE (Params::readLeadingNumber ("dB").has_value());
}
