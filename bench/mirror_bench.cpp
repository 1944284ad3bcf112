// Mirror of a 1920x1080 B,G,R frame about the horizontal axis at every level, against a
// memcpy of the same bytes in the same run. The closing table gives copy time / mirror time:
// above 1 the in-place mirror beats the copy.
// On a shared machine run with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true so that load changes hit every line alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "primitives/mirror.h"
#include "primitives/mirror_internal.h"
#include "primitives/runnable_level.h"

namespace {

using namespace korlan;

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kStep = kWidth * 3;
constexpr size_t kFrameBytes = size_t{kStep} * kHeight;

struct SFrame {
    SFrame() : p(static_cast<uint8_t*>(std::aligned_alloc(64, kFrameBytes))) {
        for (size_t i = 0; i < kFrameBytes; ++i) p[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    }
    ~SFrame() { std::free(p); }
    SFrame(const SFrame&) = delete;
    SFrame& operator=(const SFrame&) = delete;
    uint8_t* p;
};

void BM_Memcpy(benchmark::State& state) {
    SFrame src, dst;
    for (auto _ : state) {
        std::memcpy(dst.p, src.p, kFrameBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

void BM_MirrorHorizontal(benchmark::State& state) {
    const int32_t nLevel = static_cast<int32_t>(state.range(0));
    if (nLevel > HighestRunnableLevel()) {
        state.SkipWithError("this processor cannot run the level");
        return;
    }
    SFrame frame;
    const MirrorFn pfnMirror = g_apfnMirrorImageInPlace[nLevel + 1];
    for (auto _ : state) {
        pfnMirror(frame.p, kStep, {kWidth, kHeight}, IMG_AXIS_HORIZONTAL);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MirrorHorizontal)->DenseRange(0, kCpuLevelCount - 1)->ArgName("level")->Unit(benchmark::kMicrosecond);

// Each benchmark's median time against the copy's.
void PrintRatios(const std::map<std::string, double>& medians) {
    const auto baseline = medians.find("BM_Memcpy");
    if (baseline == medians.end()) return;
    std::printf("\n%-28s %12s %18s\n", "benchmark", "median us", "copy / this");
    for (const auto& entry : medians)
        std::printf("%-28s %12.1f %18.2f\n", entry.first.c_str(), entry.second, baseline->second / entry.second);
}

} // namespace

int main(int argc, char** argv) { return RunBenchmarksThenPrint(argc, argv, PrintRatios); }
