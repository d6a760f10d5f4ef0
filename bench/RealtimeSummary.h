#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace zel::bench
{
// Google Benchmark's console output, followed by a table of every real-time
// factor, each ".../optimised" one beside its ".../reference" twin from the
// same run, and the memory one instance holds.
class RealtimeSummary : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::map<std::string, double> realtimeByName;
};
} // namespace zel::bench
