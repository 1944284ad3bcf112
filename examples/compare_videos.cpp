// Computes the signatures of two videos, saves them next to the videos (with a JPEG preview
// each) and prints how alike the two videos are.
//
//   compare_videos [--ffmpeg | --directshow] VIDEO1 VIDEO2 [START LENGTH MAX_SHIFT]
//
// --ffmpeg (the default) computes with SignVideoCalc2 and writes a preview strip;
// --directshow computes with SignVideoCalc through a DirectShow filter graph, without a clock,
// and writes a thumbnail. The signatures cover LENGTH seconds from START (default 0 and 10); the
// comparison allows the second video to be shifted in time by up to MAX_SHIFT seconds
// (default 5). A lower score means more alike; 0 is identical, 10000 means nothing could be
// compared.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Korlan.h"
#include "KorlanCom.h"

namespace {

// The library takes UTF-16 paths for the files it writes.
std::basic_string<KorlanChar16> LibraryPath(const std::string& path) {
#ifdef _WIN32
    return std::filesystem::u8path(path).wstring();
#else
    return std::filesystem::u8path(path).u16string();
#endif
}

struct SProgressLine {
    const char* pszVideo;
    int nShown; // percentage on the line, -1 before the first report
};

// Rewrites one line in place whenever the percentage changes.
void KORLAN_CALL ShowProgress(void* pUser, double dFraction) {
    auto* pLine = static_cast<SProgressLine*>(pUser);
    const int nPercent = static_cast<int>(dFraction * 100.0 + 0.5);
    if (nPercent != pLine->nShown) {
        pLine->nShown = nPercent;
        std::printf("\r%s: %3d%%", pLine->pszVideo, nPercent);
        std::fflush(stdout);
    }
}

// The log of the current computation, shown only when it fails: SignVideoCalc logs every step.
std::string g_log;

// Log lines are UTF-16 and end with a newline; this keeps their ASCII part.
void KORLAN_CALL KeepLogLine(const KorlanChar16* pwszLine) {
    for (; *pwszLine != 0; ++pwszLine) g_log += *pwszLine < 0x80 ? static_cast<char>(*pwszLine) : '?';
}

// Runs one front end, which also writes the preview.
bool Compute(bool bDirectShow, const char* pszVideo, const std::string& preview, SVideoSignature* pSignature) {
    const int32_t bCancel = 0;
    SProgressLine progress{pszVideo, -1};
    g_log.clear();
    const int32_t nResult = bDirectShow ? SignVideoCalc(LibraryPath(pszVideo).c_str(), pSignature, preview.c_str(),
                                                        nullptr, 1, &bCancel, ShowProgress, &progress, KeepLogLine)
                                        : SignVideoCalc2(pszVideo, pSignature, LibraryPath(preview).c_str(), nullptr,
                                                         nullptr, &bCancel, ShowProgress, &progress, KeepLogLine);
    std::printf("\n");
    return nResult == 1;
}

bool ComputeAndSave(bool bDirectShow, const char* pszVideo, SVideoSignature* pSignature, int32_t nStart,
                    int32_t nLength) {
    SignVideoInit(pSignature, nStart, nLength);
    const std::string base(pszVideo);
    // SignVideoCalc writes one thumbnail, SignVideoCalc2 a strip of them.
    const std::string preview = base + (bDirectShow ? ".thumb.jpg" : ".strip.jpg");
    const bool bComputed = Compute(bDirectShow, pszVideo, preview, pSignature);
    if (!bComputed || pSignature->cbData == 0) {
        std::fprintf(stderr, "%s%s: no signature\n", g_log.c_str(), pszVideo);
        return false;
    }
    if (SignVideoSave(pSignature, LibraryPath(base + ".sig").c_str()) != 1) {
        std::fprintf(stderr, "%s.sig: cannot write\n", pszVideo);
        return false;
    }
    std::printf("%s: %d x %d, %d s; saved %s.sig and %s\n", pszVideo, pSignature->nWidth, pSignature->nHeight,
                pSignature->nDuration, pszVideo, preview.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const char* pszProgram = argv[0];
    bool bDirectShow = false;
    if (argc > 1 && (std::strcmp(argv[1], "--directshow") == 0 || std::strcmp(argv[1], "--ffmpeg") == 0)) {
        bDirectShow = std::strcmp(argv[1], "--directshow") == 0;
        --argc;
        ++argv;
    }
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: %s [--ffmpeg | --directshow] VIDEO1 VIDEO2 [START LENGTH MAX_SHIFT]\n",
                     pszProgram);
        return 2;
    }
    const int32_t nStart = argc == 6 ? std::atoi(argv[3]) : 0;
    const int32_t nLength = argc == 6 ? std::atoi(argv[4]) : 10;
    const int32_t nMaxShift = argc == 6 ? std::atoi(argv[5]) : 5;

    // The DirectShow front end builds a COM filter graph: COM must be initialised on this thread.
    if (bDirectShow && FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        std::fprintf(stderr, "cannot initialise COM\n");
        return 1;
    }
    SVideoSignature first{}, second{};
    int nExit = 1;
    if (ComputeAndSave(bDirectShow, argv[1], &first, nStart, nLength) &&
        ComputeAndSave(bDirectShow, argv[2], &second, nStart, nLength)) {
        double dSameTime = 0.0, dShifted = 0.0;
        SignVideoDiff(&first, &second, &dSameTime, nullptr, 0);
        SignVideoDiff(&first, &second, &dShifted, nullptr, nMaxShift);
        std::printf("score without shift:           %10.3f\n", dSameTime);
        std::printf("score with shifts up to %3d s: %10.3f\n", nMaxShift, dShifted);
        nExit = 0;
    }
    SignVideoFree(&first);
    SignVideoFree(&second);
    if (bDirectShow) {
        CoUninitialize();
    }
    return nExit;
}
