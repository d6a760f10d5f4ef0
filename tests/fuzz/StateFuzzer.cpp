// libFuzzer target: whatever a project file holds, restoring it must leave every
// parameter finite and inside its range, and must not crash, hang or run away
// with memory.
#include "plugin/PluginProcessor.h"
#include "plugin/SavedState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
juce::ScopedJuceInitialiser_GUI* juceRuntime = nullptr;
PadProcessor* processor = nullptr;

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }
}
} // namespace

// Both live until the process ends: libFuzzer leaves through exit(), and JUCE
// must not be shut down after its own function-local statics are gone.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    processor = new PadProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    processor->setStateInformation (data, static_cast<int> (size));

    for (auto* p : processor->getParameters())
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (p);
        check (parameter != nullptr, "a parameter of an unexpected type");
        const float normalised = parameter->getValue();
        check (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f, "a normalised value outside 0 to 1");
        const float value = processor->apvts.getRawParameterValue (parameter->paramID)->load();
        const auto& range = parameter->getNormalisableRange();
        check (std::isfinite (value) && value >= range.start && value <= range.end, "a value outside its range");
    }

    // The state must still save and read back.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    check (SavedState::read (saved.getData(), static_cast<int> (saved.getSize())).isValid(), "a saved state that does not read back");
    return 0;
}
