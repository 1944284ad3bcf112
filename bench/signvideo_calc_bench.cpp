// SignVideoCalc with bFast (the DirectShow graph without a clock) against SignVideoCalc2 (the
// FFmpeg front end) on the same 1080p H.264 clip, both measured in this run; the closing line
// gives their ratio (bar: 1.2). Usage: signvideo_calc_bench [benchmark flags] [CLIP]. Without
// a clip it makes a 10 s one beside the program with the ffmpeg program.
// On a shared machine run with --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Korlan.h"
#include "median_reporter.h"
#include "platform/com_base.h"

namespace {

constexpr int32_t kWindowSeconds = 10;

std::string g_Clip;

void CalcThroughFfmpeg(benchmark::State& state) {
    const int32_t bCancel = 0;
    for (auto _ : state) {
        SVideoSignature video{};
        SignVideoInit(&video, 0, kWindowSeconds);
        if (SignVideoCalc2(g_Clip.c_str(), &video, nullptr, nullptr, nullptr, &bCancel, nullptr, nullptr, nullptr) != 1 ||
            video.cbData != kWindowSeconds * 1540) {
            state.SkipWithError("SignVideoCalc2 failed");
        }
        SignVideoFree(&video);
    }
}

void CalcThroughDirectShow(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::u16string path(g_Clip.begin(), g_Clip.end()); // an ASCII path
    const int32_t bCancel = 0;
    for (auto _ : state) {
        SVideoSignature video{};
        SignVideoInit(&video, 0, kWindowSeconds);
        if (SignVideoCalc(path.c_str(), &video, nullptr, nullptr, 1, &bCancel, nullptr, nullptr, nullptr) != 1 ||
            video.cbData != kWindowSeconds * 1540) {
            state.SkipWithError("SignVideoCalc failed");
        }
        SignVideoFree(&video);
    }
    CoUninitialize();
}

BENCHMARK(CalcThroughFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(CalcThroughDirectShow)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

bool MakeClip(const std::string& path) {
    if (std::filesystem::exists(path)) {
        return true;
    }
    const std::string tmp = path + ".tmp.mp4";
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                "testsrc2=size=1920x1080:rate=25:duration=" +
                                std::to_string(kWindowSeconds) +
                                " -c:v libx264 -preset veryfast -pix_fmt yuv420p '" + tmp + "'";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    std::filesystem::rename(tmp, path);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [benchmark flags] [CLIP]\n", argv[0]);
        return 1;
    }
    g_Clip = argc == 2 ? argv[1]
                       : (std::filesystem::absolute(argv[0]).parent_path() / "bench_1080p_10s.mp4").string();
    if (!MakeClip(g_Clip)) {
        std::fprintf(stderr, "could not make %s with the ffmpeg program\n", g_Clip.c_str());
        return 1;
    }
    SMedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& medians = reporter.Medians();
    const auto ffmpeg = medians.find("CalcThroughFfmpeg/iterations:1/repeats:5");
    const auto direct = medians.find("CalcThroughDirectShow/iterations:1/repeats:5");
    if (ffmpeg != medians.end() && direct != medians.end()) {
        std::printf("\n%-44s %10s %8s\n", "1080p H.264, 10 s window (median of 5)", "ms", "ratio");
        std::printf("%-44s %10.1f %8.2f\n", "SignVideoCalc2 (FFmpeg, baseline)", ffmpeg->second, 1.0);
        std::printf("%-44s %10.1f %8.2f  (bar: 1.20)\n", "SignVideoCalc, bFast (DirectShow graph)", direct->second,
                    direct->second / ffmpeg->second);
    }
    benchmark::Shutdown();
    return 0;
}
