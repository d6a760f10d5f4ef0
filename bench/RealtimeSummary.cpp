/*
 * Extends the console reporter. ReportRuns prints as usual and also keeps each run's realtime
 * counter by name. Finalize, after the console's own ending, prints the collected factors as a
 * table, then the sizes of one instance's DSP state. The map keeps names sorted, and a name
 * containing /optimised is paired with the same name containing /reference.
 */
#include "bench/RealtimeSummary.h"

#include "dsp/Reverb.h"
#include "plugin/PadVoice.h"
#include "plugin/PluginProcessor.h"

#include <cstdio>

namespace zel::bench
{
namespace
{
const std::string optimisedTag = "/optimised";
const std::string referenceTag = "/reference";

std::size_t reverbMemoryBytes (double sampleRate)
{
    zel::Reverb reverb;
    reverb.prepare (sampleRate);
    return reverb.getMemoryBytes();
}

void printMemory()
{
    const std::size_t voices = PadProcessor::numVoices * sizeof (PadVoice);
    const std::size_t wetBuffer = 2 * 4096 * sizeof (float);
    std::printf ("\nDSP state of one instance\n");
    std::printf ("  processor object %zu bytes, 8 voices %zu bytes, wet buffer %zu bytes\n", sizeof (PadProcessor), voices, wetBuffer);
    for (double rate : { 48000.0, 192000.0 })
        std::printf ("  reverb memories at %.0f Hz: %zu bytes\n", rate, reverbMemoryBytes (rate));
}
} // namespace

void RealtimeSummary::ReportRuns (const std::vector<Run>& runs)
{
    // The base class prints first, so collecting the counters leaves the console output unchanged.
    ConsoleReporter::ReportRuns (runs);
    // With repetitions, the median stands for the benchmark: a shared machine's
    // odd slow run moves it least.
    for (const auto& run : runs)
        if (const auto found = run.counters.find ("realtime"); found != run.counters.end())
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                realtimeByName[run.run_name.str()] = found->second.value;
}

void RealtimeSummary::Finalize()
{
    ConsoleReporter::Finalize();

    std::printf ("\n%-52s %12s %10s %12s %9s\n", "real-time factor (audio s per CPU s)", "optimised", "% of core", "reference", "speed-up");
    for (const auto& [name, realtime] : realtimeByName)
    {
        // Reference runs are printed only beside their optimised twin, never on their own line.
        if (name.find (referenceTag) != std::string::npos)
            continue;
        const auto tag = name.find (optimisedTag);
        if (tag == std::string::npos)
        {
            // The share of a core is the inverse of the factor: a factor of 50 means 2.00 % of one
            // core.
            std::printf ("%-52s %12.1f %9.2f%%\n", name.c_str(), realtime, 100.0 / realtime);
            continue;
        }
        auto twin = name;
        twin.replace (tag, optimisedTag.size(), referenceTag);
        const auto reference = realtimeByName.find (twin);
        // The label drops the tag, so voices/optimised/voices:8 becomes voices/voices:8.
        const auto label = name.substr (0, tag) + name.substr (tag + optimisedTag.size());
        if (reference == realtimeByName.end())
            std::printf ("%-52s %12.1f %9.2f%%\n", label.c_str(), realtime, 100.0 / realtime);
        else
            std::printf ("%-52s %12.1f %9.2f%% %12.1f %8.1fx\n", label.c_str(), realtime, 100.0 / realtime, reference->second,
                         realtime / reference->second);
    }

    printMemory();
}
} // namespace zel::bench
