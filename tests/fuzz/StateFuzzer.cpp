// libFuzzer target: whatever a project file holds, restoring it must leave every
// parameter finite and inside its range, and must not crash, hang or run away
// with memory.
#include "plugin/PluginProcessor.h"
#include "plugin/SavedStateStream.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <thread>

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

long numThreads()
{
    return std::distance (std::filesystem::directory_iterator ("/proc/self/task"), std::filesystem::directory_iterator());
}

// The framework's timer thread wakes when the clock says, and what it runs then counts as
// coverage of whichever input is running: one seed would not fuzz the same way twice. Shutting
// the framework's singletons down stops it, as at an app's exit; restoring a state needs none.
void stopFrameworkThreads (long threadsBefore)
{
    juce::DeletedAtShutdown::deleteAll();
    for (int waited = 0; numThreads() > threadsBefore; ++waited)
    {
        check (waited < 10000, "the framework's timer thread did not stop");
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}
} // namespace

// Both live until the process ends: libFuzzer leaves through exit(), and JUCE
// must not be shut down after its own function-local statics are gone.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    const auto threadsBefore = numThreads();
    processor = new PadProcessor();
    stopFrameworkThreads (threadsBefore);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // The framework also sweeps its pool of identifiers when the clock says; every input
    // starting from a swept pool makes each run, and each crash's replay, the same.
    juce::StringPool::getGlobalPool().garbageCollect();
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
