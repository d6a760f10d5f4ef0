/*
 * Runs the shared CleanSoundTest checks on the built VST3 bundle, loading a fresh plug-in instance
 * for each test through the factory.
 */
#include "tests/host/HostedPlugin.h"
#include "tests/sound/CleanSound.h"

namespace
{
using zel::test::CleanSoundTest;

INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          CleanSoundTest,
                          ::testing::Values (zel::test::Instrument { "vst3", [] { return std::unique_ptr<juce::AudioProcessor> (zel::test::loadBuiltPlugin()); } }),
                          [] (const auto& test) { return std::string (test.param.name); });
} // namespace
