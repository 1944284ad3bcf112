// Channel sums of one 1920x1080 B,G,R frame at every level this processor runs, against a
// plain scalar loop and a pure read of the same bytes (memchr for a byte that is absent),
// all in one run. Prints a table of ratios after Google Benchmark's own output; use
// --benchmark_repetitions for medians on a busy machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "primitives/runnable_level.h"
#include "primitives/sum_channels_internal.h"
#include "primitives/sum_reference.h"

namespace {

using namespace korlan;

constexpr int32_t kWidth = 1920, kHeight = 1080, kStep = 3 * kWidth;

// Bytes 1 to 255 only, so that memchr for 0 reads the whole frame.
const std::vector<uint8_t>& Frame() {
    static const std::vector<uint8_t> s_frame = [] {
        std::vector<uint8_t> ab(size_t(kStep) * kHeight);
        std::mt19937 rng(12345);
        for (uint8_t& b : ab) b = uint8_t(1 + rng() % 255);
        return ab;
    }();
    return s_frame;
}

void SetFrameBytes(benchmark::State& state) { state.SetBytesProcessed(int64_t(state.iterations()) * kStep * kHeight); }

void BM_ScalarLoop(benchmark::State& state) {
    const uint8_t* p = Frame().data();
    for (auto _ : state) {
        std::array<uint64_t, 4> anSums = testing_support::ReferenceChannelSums(p, kStep, kWidth, kHeight, 3);
        benchmark::DoNotOptimize(anSums);
    }
    SetFrameBytes(state);
}

void BM_PureRead(benchmark::State& state) {
    const uint8_t* p = Frame().data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        const void* pFound = std::memchr(p, 0, size_t(kStep) * kHeight);
        benchmark::DoNotOptimize(pFound);
    }
    SetFrameBytes(state);
}

void BM_SumImageChannels(benchmark::State& state) {
    const int32_t nLevel = int32_t(state.range(0));
    if (nLevel > HighestRunnableLevel()) {
        state.SkipWithError("this processor cannot run the level");
        return;
    }
    const SumImageChannelsFn pfnSum = g_apfnSumImageChannels[nLevel + 1];
    const uint8_t* p = Frame().data();
    double adSum[3];
    for (auto _ : state) {
        pfnSum(p, kStep, {kWidth, kHeight}, adSum);
        benchmark::DoNotOptimize(adSum);
    }
    SetFrameBytes(state);
}

BENCHMARK(BM_ScalarLoop);
BENCHMARK(BM_PureRead);
BENCHMARK(BM_SumImageChannels)->DenseRange(0, kCpuLevelCount - 1)->ArgName("level");

// Each level's time per frame against the scalar loop and the pure read.
void PrintRatios(const std::map<std::string, double>& times) {
    const auto itScalar = times.find("BM_ScalarLoop");
    const auto itRead = times.find("BM_PureRead");
    if (itScalar == times.end() || itRead == times.end()) return;
    const double dFrameBytes = double(kStep) * kHeight;
    std::printf("\n%-32s %10s %10s %14s %14s\n", "1920x1080 B,G,R frame", "us/frame", "1e9 B/s", "x scalar loop",
                "time / read");
    for (const auto& entry : times) {
        const double dNs = entry.second; // the benchmarks' default unit
        std::printf("%-32s %10.1f %10.2f %14.2f %14.2f\n", entry.first.c_str(), dNs / 1e3, dFrameBytes / dNs,
                    itScalar->second / dNs, dNs / itRead->second);
    }
}

} // namespace

int main(int argc, char** argv) { return RunBenchmarksThenPrint(argc, argv, PrintRatios); }
