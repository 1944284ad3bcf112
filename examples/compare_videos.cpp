// Computes the signatures of two videos with SignVideoCalc2, saves them next to the videos
// (with a JPEG preview strip each) and prints how alike the two videos are.
//
//   compare_videos VIDEO1 VIDEO2 [START LENGTH MAX_SHIFT]
//
// The signatures cover LENGTH seconds from START (default 0 and 10); the comparison allows the
// second video to be shifted in time by up to MAX_SHIFT seconds (default 5). A lower score
// means more alike; 0 is identical, 10000 means nothing could be compared.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Korlan.h"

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

// Log lines are UTF-16; this prints their ASCII part.
void KORLAN_CALL ShowLogLine(const KorlanChar16* pwszLine) {
    std::string line;
    for (; *pwszLine != 0; ++pwszLine) line += *pwszLine < 0x80 ? static_cast<char>(*pwszLine) : '?';
    std::fprintf(stderr, "\n%s", line.c_str());
}

bool ComputeAndSave(const char* pszVideo, SVideoSignature* pSignature, int32_t nStart, int32_t nLength) {
    SignVideoInit(pSignature, nStart, nLength);
    const std::string base(pszVideo);
    const int32_t bCancel = 0;
    SProgressLine progress{pszVideo, -1};
    const bool bComputed = SignVideoCalc2(pszVideo, pSignature, LibraryPath(base + ".strip.jpg").c_str(), nullptr,
                                          nullptr, &bCancel, ShowProgress, &progress, ShowLogLine) == 1;
    std::printf("\n");
    if (!bComputed || pSignature->cbData == 0) {
        std::fprintf(stderr, "%s: no signature\n", pszVideo);
        return false;
    }
    if (SignVideoSave(pSignature, LibraryPath(base + ".sig").c_str()) != 1) {
        std::fprintf(stderr, "%s.sig: cannot write\n", pszVideo);
        return false;
    }
    std::printf("%s: %d x %d, %d s; saved %s.sig and %s.strip.jpg\n", pszVideo, pSignature->nWidth,
                pSignature->nHeight, pSignature->nDuration, pszVideo, pszVideo);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: %s VIDEO1 VIDEO2 [START LENGTH MAX_SHIFT]\n", argv[0]);
        return 2;
    }
    const int32_t nStart = argc == 6 ? std::atoi(argv[3]) : 0;
    const int32_t nLength = argc == 6 ? std::atoi(argv[4]) : 10;
    const int32_t nMaxShift = argc == 6 ? std::atoi(argv[5]) : 5;

    SVideoSignature first{}, second{};
    int nExit = 1;
    if (ComputeAndSave(argv[1], &first, nStart, nLength) && ComputeAndSave(argv[2], &second, nStart, nLength)) {
        double dSameTime = 0.0, dShifted = 0.0;
        SignVideoDiff(&first, &second, &dSameTime, nullptr, 0);
        SignVideoDiff(&first, &second, &dShifted, nullptr, nMaxShift);
        std::printf("score without shift:           %10.3f\n", dSameTime);
        std::printf("score with shifts up to %3d s: %10.3f\n", nMaxShift, dShifted);
        nExit = 0;
    }
    SignVideoFree(&first);
    SignVideoFree(&second);
    return nExit;
}
