/*
 * Runs the shared clean-sound test suite against a PadProcessor built in this process, and names
 * each instantiated case after its instrument's name.
 */
#include "plugin/PluginProcessor.h"
#include "tests/sound/CleanSound.h"

namespace
{
using zel::test::CleanSoundTest;

INSTANTIATE_TEST_SUITE_P (InProcess,
                          CleanSoundTest,
                          ::testing::Values (zel::test::Instrument { "processor", [] { return std::unique_ptr<juce::AudioProcessor> (std::make_unique<PadProcessor>()); } }),
                          [] (const auto& test) { return std::string (test.param.name); });
} // namespace
