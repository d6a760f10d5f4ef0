#include "tests/host/HostedPlugin.h"

#include "tests/host/BuiltArtefacts.h"
#include "tools/host/HostedParameters.h"
#include "tools/host/ParameterSetting.h"
#include "tools/host/PluginState.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/Renderer.h"
#include "tools/host/ZelPadParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zel::test
{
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
    auto instance = host::loadLv2Plugin (builtLv2Bundle(), testSampleRate, testBlockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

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

std::map<juce::String, double> savedParameterValues (juce::AudioPluginInstance& instance)
{
    const auto bytes = host::getPluginStateBytes (instance);
    const auto tree = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    std::map<juce::String, double> values;
    for (const auto& child : tree)
        values[child.getProperty ("id").toString()] = static_cast<double> (child.getProperty ("value"));
    return values;
}

const std::vector<HostileValue>& hostileValues()
{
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
    for (const auto& parameter : host::zelPadParameters())
    {
        auto* hosted = host::findParameter (instance, parameter.id);
        ASSERT_NE (hosted, nullptr) << parameter.id;
        hosted->setValue (normalised);
    }
}

void expectWhereHostileValueLeavesThem (const HostileValue& value,
                                        const std::map<juce::String, double>& before,
                                        const std::map<juce::String, double>& after)
{
    ASSERT_EQ (after.size(), host::zelPadParameters().size());
    for (const auto& parameter : host::zelPadParameters())
    {
        const auto kept = before.find (parameter.id);
        ASSERT_NE (kept, before.end()) << parameter.id;
        const auto expected = value.expected < 0.0f ? kept->second : (value.expected < 0.5f ? parameter.minimum : parameter.maximum);
        EXPECT_NEAR (after.at (parameter.id), expected, 1e-4 * (parameter.maximum - parameter.minimum)) << parameter.id << " after " << value.name;
    }
}

void setParameter (juce::AudioPluginInstance& instance, const juce::String& id, const juce::String& value)
{
    host::ParameterSetting setting;
    const auto parsed = host::parseParameterSetting (id + "=" + value, setting);
    ASSERT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();
    const auto applied = host::applyParameterSetting (instance, setting);
    ASSERT_TRUE (applied.wasOk()) << applied.getErrorMessage();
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
    settings.numSamples = static_cast<juce::int64> (std::llround (seconds * testSampleRate));
    return host::renderToBuffer (instance, host::toMidiSequence (notes), settings);
}
} // namespace zel::test
