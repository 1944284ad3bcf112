// SignVideoCalc with bFast (the DirectShow graph without a clock) against SignVideoCalc2 (the
// FFmpeg front end) on the same 1080p H.264 clip, both measured in this run; the closing table
// gives their ratio (bar: 1.2) in wall time and in the process's processor time, which a busy
// machine disturbs less (both front ends decode on one thread; SignVideoCalc's caller sleeps).
// Usage: signvideo_calc_bench [benchmark flags] [CLIP]. Without a clip it makes a 10 s one
// beside the program with the ffmpeg program. On a shared machine add
// --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Korlan.h"
#include "platform/com_base.h"

namespace {

constexpr int32_t kWindowSeconds = 10;

std::string g_Clip;

// Wall and processor seconds of every computation, per front end.
struct STimes {
    std::vector<double> adWall;
    std::vector<double> adProcessor;
};
STimes g_Ffmpeg;
STimes g_DirectShow;

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times one computation; the iteration's time is its wall time.
template <class TCalc>
void TimeOne(benchmark::State& state, STimes& times, TCalc calc) {
    const double dWall = Seconds(CLOCK_MONOTONIC);
    const double dProcessor = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const bool bOk = calc();
    times.adProcessor.push_back(Seconds(CLOCK_PROCESS_CPUTIME_ID) - dProcessor);
    times.adWall.push_back(Seconds(CLOCK_MONOTONIC) - dWall);
    state.SetIterationTime(times.adWall.back());
    if (!bOk) {
        state.SkipWithError("the computation failed");
    }
}

double Median(std::vector<double> ad) {
    std::sort(ad.begin(), ad.end());
    return ad.empty() ? 0.0 : ad[ad.size() / 2];
}

void CalcThroughFfmpeg(benchmark::State& state) {
    const int32_t bCancel = 0;
    for (auto _ : state) {
        TimeOne(state, g_Ffmpeg, [&] {
            SVideoSignature video{};
            SignVideoInit(&video, 0, kWindowSeconds);
            const bool bOk = SignVideoCalc2(g_Clip.c_str(), &video, nullptr, nullptr, nullptr, &bCancel, nullptr,
                                            nullptr, nullptr) == 1 &&
                             video.cbData == kWindowSeconds * 1540;
            SignVideoFree(&video);
            return bOk;
        });
    }
}

void CalcThroughDirectShow(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::u16string path(g_Clip.begin(), g_Clip.end()); // an ASCII path
    const int32_t bCancel = 0;
    for (auto _ : state) {
        TimeOne(state, g_DirectShow, [&] {
            SVideoSignature video{};
            SignVideoInit(&video, 0, kWindowSeconds);
            const bool bOk =
                SignVideoCalc(path.c_str(), &video, nullptr, nullptr, 1, &bCancel, nullptr, nullptr, nullptr) == 1 &&
                video.cbData == kWindowSeconds * 1540;
            SignVideoFree(&video);
            return bOk;
        });
    }
    CoUninitialize();
}

BENCHMARK(CalcThroughFfmpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(7);
BENCHMARK(CalcThroughDirectShow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(7);

bool MakeClip(const std::string& path) {
    if (std::filesystem::exists(path)) {
        return true;
    }
    const std::string tmp = path + ".tmp.mp4";
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                "testsrc2=size=1920x1080:rate=25:duration=" +
                                std::to_string(kWindowSeconds) + " -c:v libx264 -preset veryfast -pix_fmt yuv420p '" +
                                tmp + "'";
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
    g_Clip = argc == 2 ? argv[1] : (std::filesystem::absolute(argv[0]).parent_path() / "bench_1080p_10s.mp4").string();
    if (!MakeClip(g_Clip)) {
        std::fprintf(stderr, "could not make %s with the ffmpeg program\n", g_Clip.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    if (!g_Ffmpeg.adWall.empty() && !g_DirectShow.adWall.empty()) {
        const double dWall = Median(g_Ffmpeg.adWall);
        const double dProcessor = Median(g_Ffmpeg.adProcessor);
        std::printf("\n1080p H.264, %d s window, median of %zu runs each\n", kWindowSeconds, g_Ffmpeg.adWall.size());
        std::printf("%-40s %9s %7s %9s %7s\n", "", "wall ms", "ratio", "proc ms", "ratio");
        std::printf("%-40s %9.1f %7.2f %9.1f %7.2f\n", "SignVideoCalc2 (FFmpeg, baseline)", dWall * 1e3, 1.0,
                    dProcessor * 1e3, 1.0);
        const double dDsWall = Median(g_DirectShow.adWall);
        const double dDsProcessor = Median(g_DirectShow.adProcessor);
        std::printf("%-40s %9.1f %7.2f %9.1f %7.2f   (bar: 1.20)\n", "SignVideoCalc, bFast (DirectShow graph)",
                    dDsWall * 1e3, dDsWall / dWall, dDsProcessor * 1e3, dDsProcessor / dProcessor);
    }
    benchmark::Shutdown();
    return 0;
}
