// CompareSignatures against the plain reference loop, on two 3,600-second signatures with
// computed-range values, at several shift bounds. Prints the reference/library time ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "signature/compare.h"
#include "signature/compare_reference.h"
#include "signature/test_signature.h"

namespace {

using korlan::test::STestSignature;

constexpr int32_t kSeconds = 3600;
const int64_t kShiftBounds[] = {0, 60, 3600};

struct SBenchInputs {
    STestSignature a{kSeconds};
    STestSignature b{kSeconds};
    SBenchInputs() {
        std::mt19937 rng(2024);
        a.Randomise(rng, 0, 255, 0.02);
        b.Randomise(rng, 0, 255, 0.02);
    }
};

const SBenchInputs& Inputs() {
    static const SBenchInputs s_inputs;
    return s_inputs;
}

template <double (*Compare)(const int32_t*, int32_t, const int32_t*, int32_t, int32_t)>
void BM_Compare(benchmark::State& state) {
    const SBenchInputs& in = Inputs();
    const int32_t nMaxShift = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Compare(in.a.Data(), in.a.Bytes(), in.b.Data(), in.b.Bytes(), nMaxShift));
}

BENCHMARK_TEMPLATE(BM_Compare, korlan::CompareSignatures)
    ->Name("Library")->ArgName("shift")->Arg(0)->Arg(60)->Arg(3600)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Compare, korlan::test::ReferenceCompareSignatures)
    ->Name("Reference")->ArgName("shift")->Arg(0)->Arg(60)->Arg(3600)->Unit(benchmark::kMillisecond);

// Keeps every run's time so that the ratios can be printed after the usual table.
class SRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        std::printf("\nshift bound | reference / library\n");
        for (int64_t nShift : kShiftBounds) {
            const std::string suffix = "/shift:" + std::to_string(nShift);
            const auto library = m_times.find("Library" + suffix);
            const auto reference = m_times.find("Reference" + suffix);
            if (library == m_times.end() || reference == m_times.end()) continue;
            std::printf("%11lld | %.2f\n", static_cast<long long>(nShift), reference->second / library->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
