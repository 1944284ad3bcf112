// Google Benchmark's console output plus, per benchmark, the median time per iteration over
// --benchmark_repetitions, so that a program can print its ratios against a baseline
// measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class SMedianTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::map<std::string, std::vector<double>> samples;
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                samples[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
        for (auto& entry : samples) {
            std::vector<double>& ad = entry.second;
            std::sort(ad.begin(), ad.end());
            m_medians[entry.first] = ad[ad.size() / 2];
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// Benchmark name -> median time per iteration, in the benchmark's time unit.
    const std::map<std::string, double>& Medians() const { return m_medians; }

private:
    std::map<std::string, double> m_medians;
};

/// The main of a benchmark program: runs what the command line selects, then
/// fnPrintRatios(reporter.Medians()).
template <typename Fn>
int RunBenchmarksThenPrint(int argc, char** argv, Fn fnPrintRatios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SMedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fnPrintRatios(reporter.Medians());
    benchmark::Shutdown();
    return 0;
}
