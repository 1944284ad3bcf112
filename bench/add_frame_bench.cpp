// AddFrame on a 1920x1080 B,G,R frame against SumImageChannels alone on the same frame: the
// sum is the engine's only pass over the whole frame, so AddFrame should stay close to it.
// On a shared machine run with --benchmark_enable_random_interleaving=true so that load
// changes hit every line alike; the ratios use the medians of the repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "primitives/sum_channels.h"
#include "signature/signature_state.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kStride = kWidth * 3;

const std::vector<uint8_t>& Frame() {
    static const std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> bytes(static_cast<size_t>(kStride) * (kHeight + 1));
        uint32_t nSeed = 12345;
        for (uint8_t& byte : bytes) {
            nSeed = nSeed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(nSeed >> 24);
        }
        return bytes;
    }();
    return frame;
}

void BM_SumImageChannels(benchmark::State& state) {
    const std::vector<uint8_t>& frame = Frame();
    for (auto _ : state) {
        double adSum[3] = {0.0, 0.0, 0.0};
        benchmark::DoNotOptimize(
            korlan::SumImageChannels(frame.data(), kStride, korlan::SImageSize{kWidth, kHeight}, adSum));
        benchmark::DoNotOptimize(adSum);
    }
}

// nHeightStep 1 alternates 1080 and 1081 rows, so every frame rebuilds the resize record.
void RunAddFrame(benchmark::State& state, int32_t nHeightStep) {
    const std::vector<uint8_t>& frame = Frame();
    auto** ppCell = new korlan::SSignatureState*(nullptr);
    korlan::CreateSignatureState(ppCell, 10);
    int64_t nFrame = 0;
    for (auto _ : state) {
        const int32_t nHeight = kHeight + static_cast<int32_t>(nFrame % 2) * nHeightStep;
        benchmark::DoNotOptimize(korlan::AddFrame(ppCell, frame.data(), kWidth, nHeight, kStride,
                                                  static_cast<double>(nFrame % 10000) * 1.0));
        ++nFrame;
    }
    korlan::ReleaseSignatureState(ppCell);
}

void BM_AddFrame(benchmark::State& state) { RunAddFrame(state, 0); }
void BM_AddFrameSizeChanging(benchmark::State& state) { RunAddFrame(state, 1); }

BENCHMARK(BM_SumImageChannels)->Unit(benchmark::kMicrosecond)->Repetitions(15);
BENCHMARK(BM_AddFrame)->Unit(benchmark::kMicrosecond)->Repetitions(15);
BENCHMARK(BM_AddFrameSizeChanging)->Unit(benchmark::kMicrosecond)->Repetitions(15);

// Keeps the median time of each benchmark to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_Medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        const auto base = m_Medians.find("BM_SumImageChannels");
        if (base == m_Medians.end()) return;
        for (const auto& [name, dTime] : m_Medians)
            std::printf("%-26s %.3fx SumImageChannels\n", name.c_str(), dTime / base->second);
    }

private:
    std::map<std::string, double> m_Medians;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
