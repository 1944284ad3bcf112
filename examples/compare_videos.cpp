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

#ifdef _WIN32
#include <windows.h>
#endif

#include "Korlan.h"
#include "KorlanCom.h"

namespace {

// The arguments are kept as the system gives them and converted for each use: UTF-8 for
// SignVideoCalc2 and for printing, UTF-16 for the files the library writes, and the narrow form
// that the C library's fopen takes for SignVideoCalc's thumbnail.
#ifdef _WIN32
// The narrow argv is in the ANSI code page, which cannot hold every file name: wmain reads the
// wide one.
using NativeString = std::wstring;

std::string Utf8(const std::wstring& text) {
    const int nBytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(nBytes > 0 ? nBytes - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), nBytes, nullptr, nullptr);
    return utf8;
}

std::wstring LibraryPath(const std::wstring& path) { return path; }

// fopen takes the ANSI code page. A name that does not fit is refused rather than converted:
// best-fit letters or '?' would name another file or none.
bool NarrowPath(const std::wstring& path, std::string* pNarrow) {
    // UTF-8 takes neither the best-fit flag nor the lossy report: it fails on what it cannot hold.
    const UINT uCodePage = GetACP();
    const bool bUtf8 = uCodePage == CP_UTF8;
    const DWORD dwFlags = bUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL bLossy = FALSE;
    const int nBytes =
        WideCharToMultiByte(uCodePage, dwFlags, path.c_str(), -1, nullptr, 0, nullptr, bUtf8 ? nullptr : &bLossy);
    if (nBytes <= 0 || bLossy) return false;
    pNarrow->assign(nBytes - 1, '\0');
    WideCharToMultiByte(uCodePage, dwFlags, path.c_str(), -1, pNarrow->data(), nBytes, nullptr, nullptr);
    return true;
}
#else
// argv is UTF-8, which every interface of the library takes as it is.
using NativeString = std::string;

std::string Utf8(const std::string& text) { return text; }

std::u16string LibraryPath(const std::string& path) { return std::filesystem::u8path(path).u16string(); }

bool NarrowPath(const std::string& path, std::string* pNarrow) {
    *pNarrow = path;
    return true;
}
#endif

NativeString Suffixed(const NativeString& base, const char* pszSuffix) {
    return base + NativeString(pszSuffix, pszSuffix + std::strlen(pszSuffix));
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

// Runs one front end, which also writes the preview: the strip, or the thumbnail at
// pszThumbnail unless it is null.
bool Compute(bool bDirectShow, const NativeString& video, const NativeString& strip, const char* pszThumbnail,
             SVideoSignature* pSignature) {
    const int32_t bCancel = 0;
    const std::string name = Utf8(video);
    SProgressLine progress{name.c_str(), -1};
    g_log.clear();
    const int32_t nResult = bDirectShow ? SignVideoCalc(LibraryPath(video).c_str(), pSignature, pszThumbnail, nullptr,
                                                        1, &bCancel, ShowProgress, &progress, KeepLogLine)
                                        : SignVideoCalc2(name.c_str(), pSignature, LibraryPath(strip).c_str(), nullptr,
                                                         nullptr, &bCancel, ShowProgress, &progress, KeepLogLine);
    std::printf("\n");
    return nResult == 1;
}

bool ComputeAndSave(bool bDirectShow, const NativeString& video, SVideoSignature* pSignature, int32_t nStart,
                    int32_t nLength) {
    SignVideoInit(pSignature, nStart, nLength);
    const std::string name = Utf8(video);
    // SignVideoCalc writes one thumbnail, SignVideoCalc2 a strip of them.
    const NativeString preview = Suffixed(video, bDirectShow ? ".thumb.jpg" : ".strip.jpg");
    std::string thumbnail;
    const bool bPreview = !bDirectShow || NarrowPath(preview, &thumbnail);
    if (!bPreview) {
        std::fprintf(stderr, "%s: no thumbnail: the name is outside the ANSI code page\n", Utf8(preview).c_str());
    }
    const bool bComputed =
        Compute(bDirectShow, video, preview, thumbnail.empty() ? nullptr : thumbnail.c_str(), pSignature);
    if (!bComputed || pSignature->cbData == 0) {
        std::fprintf(stderr, "%s%s: no signature\n", g_log.c_str(), name.c_str());
        return false;
    }
    if (SignVideoSave(pSignature, LibraryPath(Suffixed(video, ".sig")).c_str()) != 1) {
        std::fprintf(stderr, "%s.sig: cannot write\n", name.c_str());
        return false;
    }
    std::printf("%s: %d x %d, %d s; saved %s.sig%s%s\n", name.c_str(), pSignature->nWidth, pSignature->nHeight,
                pSignature->nDuration, name.c_str(), bPreview ? " and " : "", bPreview ? Utf8(preview).c_str() : "");
    return true;
}

int Run(int argc, NativeString::value_type** argv) {
    const std::string program = Utf8(argv[0]);
    const std::string option = argc > 1 ? Utf8(argv[1]) : std::string();
    bool bDirectShow = false;
    if (option == "--directshow" || option == "--ffmpeg") {
        bDirectShow = option == "--directshow";
        --argc;
        ++argv;
    }
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: %s [--ffmpeg | --directshow] VIDEO1 VIDEO2 [START LENGTH MAX_SHIFT]\n",
                     program.c_str());
        return 2;
    }
    const int32_t nStart = argc == 6 ? std::atoi(Utf8(argv[3]).c_str()) : 0;
    const int32_t nLength = argc == 6 ? std::atoi(Utf8(argv[4]).c_str()) : 10;
    const int32_t nMaxShift = argc == 6 ? std::atoi(Utf8(argv[5]).c_str()) : 5;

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

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return Run(argc, argv); } // linked with -municode
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
