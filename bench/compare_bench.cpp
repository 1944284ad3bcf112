// CompareSignatures against the plain reference loop, on two 3,600-second signatures with
// computed-range values, at several shift bounds. Prints the reference/library time ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "median_reporter.h"
#include "signature/compare.h"
#include "signature/compare_reference.h"
#include "signature/test_signature.h"

namespace {

using korlan::test::STestSignature;

// Each test signature spans this many seconds, so every comparison works on a full hour of data.
constexpr int32_t kSeconds = 3600;
// These must match the Arg values registered below; PrintRatios rebuilds run names from them and
// skips any bound that has no run.
const int64_t kShiftBounds[] = {0, 60, 3600};

// Both signatures are drawn in turn from one generator with a fixed seed, so a and b differ from
// each other but every run compares the same pair.
struct SBenchInputs {
    STestSignature a{kSeconds};
    STestSignature b{kSeconds};
    SBenchInputs() {
        std::mt19937 rng(2024);
        a.Randomise(rng, 0, 255, 0.02);
        b.Randomise(rng, 0, 255, 0.02);
    }
};

// Built on first use, before any timed loop, and then shared by every benchmark.
const SBenchInputs& Inputs() {
    static const SBenchInputs s_inputs;
    return s_inputs;
}

// Both implementations are timed through the same loop and differ only in the function the
// template receives.
template <double (*Compare)(const int32_t*, int32_t, const int32_t*, int32_t, int32_t)>
void BM_Compare(benchmark::State& state) {
    const SBenchInputs& in = Inputs();
    // This is the value of the registered Arg, used as the maximum shift.
    const int32_t nMaxShift = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Compare(in.a.Data(), in.a.Bytes(), in.b.Data(), in.b.Bytes(), nMaxShift));
}

// The name and ArgName give runs such as "Library/shift:60", which PrintRatios looks up.
BENCHMARK_TEMPLATE(BM_Compare, korlan::CompareSignatures)
    ->Name("Library")
    ->ArgName("shift")
    ->Arg(0)
    ->Arg(60)
    ->Arg(3600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Compare, korlan::test::ReferenceCompareSignatures)
    ->Name("Reference")
    ->ArgName("shift")
    ->Arg(0)
    ->Arg(60)
    ->Arg(3600)
    ->Unit(benchmark::kMillisecond);

// The reference's median time over the library's, per shift bound.
void PrintRatios(const std::map<std::string, double>& medians) {
    std::printf("\nshift bound | reference / library\n");
    for (int64_t nShift : kShiftBounds) {
        // For a bound of 60 this gives the keys "Library/shift:60" and "Reference/shift:60".
        const std::string suffix = "/shift:" + std::to_string(nShift);
        const auto library = medians.find("Library" + suffix);
        const auto reference = medians.find("Reference" + suffix);
        if (library == medians.end() || reference == medians.end()) continue;
        // A reference median of 30 ms against a library median of 10 ms prints 3.00; values above
        // 1 mean the library is faster.
        std::printf("%11lld | %.2f\n", static_cast<long long>(nShift), reference->second / library->second);
    }
}

} // namespace

int main(int argc, char** argv) { return RunBenchmarksThenPrint(argc, argv, PrintRatios); }
