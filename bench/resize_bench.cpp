// ResizeLinear at every supported level: a 1920x1080 B,G,R frame to 8x8 with the record
// built each time (the library's own per-frame use) and to 960x540 (the kernels' throughput),
// the latter also on the floating-point path.
// Ends with each level's speed-up over level 0, measured in the same run (the medians when
// run with --benchmark_repetitions). On a shared machine run with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true so that load changes hit every line alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "primitives/resize_internal.h"
#include "primitives/runnable_level.h"

namespace {

using namespace korlan;

constexpr SImageSize kFrame{1920, 1080};
constexpr int32_t kFrameStep = 3 * 1920;

const std::vector<uint8_t>& Frame() {
    static const std::vector<uint8_t> s_abFrame = [] {
        std::vector<uint8_t> ab((size_t)kFrameStep * kFrame.nHeight);
        std::mt19937 rng(1);
        for (uint8_t& b : ab) b = (uint8_t)rng();
        return ab;
    }();
    return s_abFrame;
}

// Buffers of the sizes the queries report, plus room for their alignment.
struct SResizeBuffers {
    std::vector<uint8_t> abSpec, abWork, abDst;
    explicit SResizeBuffers(SImageSize dst)
        : abSpec(1 << 16), abWork(1 << 16), abDst((size_t)3 * dst.nWidth * dst.nHeight) {}
};

// The whole frame into the whole destination, as the engine calls it.
void ResizeFrame(benchmark::State& state, int32_t nLevel, const SResizeSpec* pSpec, SImageSize dst,
                 SResizeBuffers& buf) {
    const ImageStatus status =
        g_apfnResizeLinear[nLevel + 1](Frame().data(), kFrameStep, buf.abDst.data(), 3 * dst.nWidth, {0, 0}, dst,
                                       IMG_BORDER_REPLICATE, nullptr, pSpec, buf.abWork.data());
    if (status != IMG_OK) state.SkipWithError("resize failed");
    benchmark::DoNotOptimize(buf.abDst.data());
    benchmark::ClobberMemory();
}

void ResizeFrameWithRecord(benchmark::State& state, int32_t nLevel) {
    const SImageSize dst{8, 8};
    SResizeBuffers buf(dst);
    for (auto _ : state) {
        int32_t cbSpec = 0, cbInit = 0, cbWork = 0;
        g_apfnGetResizeSpecSize[nLevel + 1](kFrame, dst, IMG_INTERPOLATION_LINEAR, 0, &cbSpec, &cbInit);
        SResizeSpec* pSpec = (SResizeSpec*)buf.abSpec.data();
        g_apfnInitLinearResize[nLevel + 1](kFrame, dst, pSpec);
        g_apfnGetResizeBufferSize[nLevel + 1](pSpec, dst, 3, &cbWork);
        ResizeFrame(state, nLevel, pSpec, dst, buf);
    }
}

// The frame to 960x540; with bFloatWeights on the floating-point path, the record given
// random float tables.
void ResizeFrameToHalf(benchmark::State& state, int32_t nLevel, bool bFloatWeights) {
    const SImageSize dst{960, 540};
    SResizeBuffers buf(dst);
    buf.abSpec.resize(1 << 20);
    buf.abWork.resize(1 << 20);
    SResizeSpec* pSpec = (SResizeSpec*)buf.abSpec.data();
    g_apfnInitLinearResize[nLevel + 1](kFrame, dst, pSpec);
    std::vector<float> afRow(dst.nHeight), afColumn(dst.nWidth);
    if (bFloatWeights) {
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> weight(0.0f, 1.0f);
        for (float& f : afRow) f = weight(rng);
        for (float& f : afColumn) f = weight(rng);
        SResizeSpec& spec = *FindResizeSpec(pSpec);
        spec.axisY.pfWeight = afRow.data();
        spec.axisX.pfWeight = afColumn.data();
        spec.bIntegerWeights = 0;
    }
    for (auto _ : state) {
        ResizeFrame(state, nLevel, pSpec, dst, buf);
    }
}

// The console output, then per case the time of level 0 divided by each level's time.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the case; otherwise the single run.
        for (const Run& run : runs) {
            const bool bMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool bSingle = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!bMedian && !bSingle) continue;
            const std::string name = run.run_name.function_name;
            const size_t nSlash = name.rfind("/level");
            if (nSlash == std::string::npos) continue;
            m_times[name.substr(0, nSlash)][std::stoi(name.substr(nSlash + 6))] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nSpeed-up over level 0 (level 0 time / level time):\n");
        for (const auto& [caseName, times] : m_times) {
            std::printf("%-28s", caseName.c_str());
            const auto base = times.find(0);
            for (const auto& [nLevel, dTime] : times)
                std::printf("  L%d %5.2fx", nLevel, base == times.end() ? 0.0 : base->second / dTime);
            std::printf("\n");
        }
    }

private:
    std::map<std::string, std::map<int, double>> m_times;
};

} // namespace

int main(int argc, char** argv) {
    const int32_t nTop = HighestRunnableLevel();
    for (int32_t nLevel = 0; nLevel <= nTop; ++nLevel) {
        benchmark::RegisterBenchmark(
            ("ResizeLinear_1920x1080_to_8x8_with_record/level" + std::to_string(nLevel)).c_str(), ResizeFrameWithRecord,
            nLevel);
        benchmark::RegisterBenchmark(("ResizeLinear_1920x1080_to_960x540/level" + std::to_string(nLevel)).c_str(),
                                     ResizeFrameToHalf, nLevel, false)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("ResizeLinear_float_1920x1080_to_960x540/level" + std::to_string(nLevel)).c_str(),
                                     ResizeFrameToHalf, nLevel, true)
            ->Unit(benchmark::kMicrosecond);
    }
    if (nTop < kCpuLevelCount - 1)
        std::printf("levels above %d are not supported by this processor and are not measured\n", nTop);
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
