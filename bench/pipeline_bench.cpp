// SignVideoCalc2 over a whole video, for bench/pipeline_bench.sh, which compares it with the
// ffmpeg program decoding and converting the same file, and for bench/seek_bench.sh. The video
// is named by the environment variable KORLAN_BENCH_VIDEO; its window covers
// KORLAN_BENCH_SECONDS seconds (default 30) from KORLAN_BENCH_START (default 0).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "Korlan.h"
#include "signature/blob_layout.h"

namespace {

void BM_SignVideoCalc2(benchmark::State& state) {
    const char* pszVideo = std::getenv("KORLAN_BENCH_VIDEO");
    if (pszVideo == nullptr) {
        state.SkipWithError("KORLAN_BENCH_VIDEO names no video");
        return;
    }
    const char* pszSeconds = std::getenv("KORLAN_BENCH_SECONDS");
    const int32_t nSeconds = pszSeconds != nullptr ? std::atoi(pszSeconds) : 30;
    const char* pszStart = std::getenv("KORLAN_BENCH_START");
    const int32_t nStart = pszStart != nullptr ? std::atoi(pszStart) : 0;
    int64_t nFrames = 0;
    for (auto _ : state) {
        SVideoSignature video{};
        SignVideoInit(&video, nStart, nSeconds);
        const int32_t bCancel = 0;
        if (SignVideoCalc2(pszVideo, &video, nullptr, nullptr, nullptr, &bCancel, nullptr, nullptr, nullptr) != 1 ||
            video.cbData != nSeconds * korlan::kSignatureBytesPerSecond) {
            state.SkipWithError("SignVideoCalc2 failed");
        } else {
            const int32_t* pnCounts =
                korlan::PlaneAddress(reinterpret_cast<const int32_t*>(video.pbData), korlan::kPlaneCount, nSeconds);
            for (int32_t s = 0; s < nSeconds; ++s) nFrames += pnCounts[s];
        }
        SignVideoFree(&video);
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(nFrames), benchmark::Counter::kAvgIterations);
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(nFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SignVideoCalc2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
