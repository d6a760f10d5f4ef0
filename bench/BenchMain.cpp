#include "bench/RealtimeSummary.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// The benchmarks build editors and fonts, which need JUCE's GUI machinery for the whole run.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    zel::bench::RealtimeSummary summary;
    benchmark::RunSpecifiedBenchmarks (&summary);
    benchmark::Shutdown();
    return 0;
}
