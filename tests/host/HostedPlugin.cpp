/*
 * Helpers for the host tests that load the built VST3 or LV2 bundle at the test rate and block
 * size, read parameters by id, set them and render notes into a single buffer. hostileValues and
 * expectWhereHostileValueLeavesThem work as a pair: a test reads savedParameterValues before and
 * after setting every parameter to one hostile value, then checks each result against that value's
 * expected outcome.
 */
#include "tests/host/HostedPlugin.h"

#include "plugin/ParameterTable.h"
#include "tests/host/BuiltArtefacts.h"
#include "tests/host/PluginState.h"
#include "tools/host/HostedParameters.h"
#include "tools/host/ParameterSetting.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zel::test
{
// EXPECT_NE records a failed load with the loader's error but still returns the null pointer, so
// callers assert on it before use.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin()
{
    juce::String error;
    auto instance = host::loadPlugin (builtBundle(), testSampleRate, testBlockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltLv2Plugin()
{
    juce::String error;
    auto instance = host::loadPlugin (builtLv2Bundle(), testSampleRate, testBlockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// A missing id yields a marker text in place of a value, so a comparison that uses it fails and
// shows the id.
juce::String valueText (juce::AudioPluginInstance& instance, const juce::String& id)
{
    const auto* found = host::findParameter (instance, id);
    return found != nullptr ? found->getCurrentValueAsText() : "(no parameter " + id + ")";
}

float normalisedValue (juce::AudioPluginInstance& instance, const juce::String& id)
{
    const auto* found = host::findParameter (instance, id);
    return found != nullptr ? found->getValue() : std::numeric_limits<float>::quiet_NaN();
}

// Decodes the saved state as a ValueTree and maps each child's "id" to its "value"; if an id
// repeats, the last child's value is kept.
std::map<juce::String, double> savedParameterValues (juce::AudioPluginInstance& instance)
{
    const auto bytes = getPluginStateBytes (instance);
    const auto tree = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    std::map<juce::String, double> values;
    for (const auto& child : tree)
        values[child.getProperty ("id").toString()] = static_cast<double> (child.getProperty ("value"));
    return values;
}

const std::vector<HostileValue>& hostileValues()
{
    // -1 means the parameter must keep its earlier value. Any other expected value below 0.5
    // stands for the parameter's minimum, and 0.5 or above stands for its maximum.
    constexpr float keep = -1.0f;
    static const std::vector<HostileValue> values {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), keep },
        { "negativeNaN", -std::numeric_limits<float>::quiet_NaN(), keep },
        { "plusInfinity", std::numeric_limits<float>::infinity(), 1.0f },
        { "minusInfinity", -std::numeric_limits<float>::infinity(), 0.0f },
        { "minusZero", -0.0f, 0.0f },
        { "justAboveOne", std::nextafter (1.0f, 2.0f), 1.0f },
        { "two", 2.0f, 1.0f },
        { "justBelowZero", -std::numeric_limits<float>::denorm_min(), 0.0f },
        { "denormal", std::numeric_limits<float>::denorm_min(), 0.0f },
    };
    return values;
}

void setEveryParameter (juce::AudioPluginInstance& instance, float normalised)
{
    for (const auto& parameter : Params::table)
    {
        auto* hosted = host::findParameter (instance, parameter.id);
        // ASSERT_NE returns only from this helper, at the first parameter the instance lacks, and
        // leaves the remaining parameters unset.
        ASSERT_NE (hosted, nullptr) << parameter.id;
        hosted->setValue (normalised);
    }
}

void expectWhereHostileValueLeavesThem (const HostileValue& value,
                                        const std::map<juce::String, double>& before,
                                        const std::map<juce::String, double>& after)
{
    ASSERT_EQ (after.size(), Params::table.size());
    for (const auto& parameter : Params::table)
    {
        const auto kept = before.find (parameter.id);
        ASSERT_NE (kept, before.end()) << parameter.id;
        // For "two" the expected 1.0 selects the maximum; for "NaN" the -1 selects the value saved
        // before, looked up by id.
        const auto expected = value.expected < 0.0f ? kept->second : (value.expected < 0.5f ? parameter.minimum : parameter.maximum);
        // The tolerance scales with the range: a parameter running from 0 to 20 may be off by
        // 0.002.
        EXPECT_NEAR (after.at (parameter.id), expected, 1e-4 * (parameter.maximum - parameter.minimum)) << parameter.id << " after " << value.name;
    }
}

// Builds the "id=value" text, then parses it, resolves it against this instance and applies it. If
// parsing or resolving fails, the helper stops before anything is applied.
void setParameter (juce::AudioPluginInstance& instance, const juce::String& id, const juce::String& value)
{
    host::ParameterSetting setting;
    const auto parsed = host::parseParameterSetting (id + "=" + value, setting);
    ASSERT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();
    host::ResolvedSetting resolved;
    const auto read = host::resolveParameterSetting (instance, setting, resolved);
    ASSERT_TRUE (read.wasOk()) << read.getErrorMessage();
    host::applyParameterSetting (resolved);
}

juce::AudioBuffer<float> renderToBuffer (juce::AudioPluginInstance& instance,
                                         const juce::MidiMessageSequence& sequence,
                                         const host::RenderSettings& settings)
{
    std::vector<std::vector<float>> channels;

    host::render (instance, sequence, settings, [&] (const juce::AudioBuffer<float>& block) {
        // Sized from each block's channel count, so the result has as many channels as the last
        // block.
        channels.resize (static_cast<size_t> (block.getNumChannels()));
        for (size_t channel = 0; channel < channels.size(); ++channel)
        {
            const auto* samples = block.getReadPointer (static_cast<int> (channel));
            channels[channel].insert (channels[channel].end(), samples, samples + block.getNumSamples());
        }
        return true;
    });

    // If no block was rendered, the result has no channels and no samples.
    const auto numSamples = channels.empty() ? 0 : static_cast<int> (channels.front().size());
    juce::AudioBuffer<float> result (static_cast<int> (channels.size()), numSamples);
    for (size_t channel = 0; channel < channels.size(); ++channel)
        result.copyFrom (static_cast<int> (channel), 0, channels[channel].data(), numSamples);
    return result;
}
std::vector<host::NoteEvent> testChord()
{
    const auto second = static_cast<juce::int64> (testSampleRate);
    return { { 48, 100, 0, second }, { 55, 90, 0, second }, { 64, 80, 480, second } };
}

juce::AudioBuffer<float> renderNotes (juce::AudioPluginInstance& instance, const std::vector<host::NoteEvent>& notes, double seconds)
{
    host::RenderSettings settings;
    settings.sampleRate = testSampleRate;
    settings.blockSize = testBlockSize;
    // std::llround rounds to the nearest sample instead of truncating, so a product of 23999.9999
    // gives 24000, not 23999.
    settings.numSamples = static_cast<juce::int64> (std::llround (seconds * testSampleRate));
    return renderToBuffer (instance, host::toMidiSequence (notes), settings);
}
} // namespace zel::test
