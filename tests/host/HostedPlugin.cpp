#include "tests/host/HostedPlugin.h"

#include "tests/host/BuiltArtefacts.h"
#include "tools/host/HostedParameters.h"
#include "tools/host/ParameterSetting.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    const auto bytes = sizeof (float) * static_cast<size_t> (a.getNumSamples());
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), bytes) != 0)
            return false;
    return true;
}
} // namespace zel::test
