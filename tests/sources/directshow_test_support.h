// Helpers of the DirectShow front end tests: bottom-up DIB frames, running SignVideoCalc on a
// fixture, reading back thumbnails, and counting open handles. They run against our stand-in
// on Linux and against the system's DirectShow on Windows.
#pragma once

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Korlan.h"
#include "platform/dshow.h"
#include "sources/ffmpeg_test_support.h"
#include "sources/video_process_adapter.h"
#include "support/static_jpeg_reader.h"

#ifndef _WIN32
#include "platform/dshow_test_support.h"
#else
namespace korlan::test {

// COM on the test's thread, as every caller of SignVideoCalc has it.
class ComTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED)); }
    void TearDown() override { CoUninitialize(); }
};

} // namespace korlan::test
#endif

namespace korlan::test {

struct SBgr {
    uint8_t b, g, r;
    bool operator==(const SBgr& o) const { return b == o.b && g == o.g && r == o.r; }
};

constexpr SBgr kRed = {0, 0, 255};
constexpr SBgr kBlue = {255, 0, 0};
constexpr SBgr kGreen = {0, 255, 0};

/// A top-down B,G,R picture with rows padded as a 24-bit DIB, and the bottom-up buffer the
/// grabber would hand out for it. Padding bytes hold a marker that no pixel write may change.
struct SDibFrame {
    static constexpr uint8_t kPadding = 0xA5;

    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nStep = 0;
    std::vector<uint8_t> topDown;  // nStep x nHeight
    std::vector<uint8_t> bottomUp; // the same rows in the reverse order

    template <class TPixel>
    static SDibFrame Make(int32_t nWidth, int32_t nHeight, TPixel pixelAt) {
        SDibFrame f;
        f.nWidth = nWidth;
        f.nHeight = nHeight;
        f.nStep = static_cast<int32_t>(DibRowStep(nWidth));
        f.topDown.assign(static_cast<size_t>(f.nStep) * nHeight, kPadding);
        for (int32_t y = 0; y < nHeight; ++y) {
            for (int32_t x = 0; x < nWidth; ++x) {
                const SBgr c = pixelAt(x, y);
                uint8_t* p = &f.topDown[static_cast<size_t>(y) * f.nStep + x * 3];
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
            }
        }
        f.bottomUp.resize(f.topDown.size());
        for (int32_t y = 0; y < nHeight; ++y) {
            std::memcpy(&f.bottomUp[static_cast<size_t>(nHeight - 1 - y) * f.nStep],
                        &f.topDown[static_cast<size_t>(y) * f.nStep], static_cast<size_t>(f.nStep));
        }
        return f;
    }

    /// Red over blue with a horizontal gradient in green: flips and row-step errors show.
    static SDibFrame RedOverBlue(int32_t nWidth, int32_t nHeight) {
        return Make(nWidth, nHeight, [nWidth, nHeight](int32_t x, int32_t y) {
            SBgr c = y < nHeight / 2 ? kRed : kBlue;
            c.g = static_cast<uint8_t>(x * 255 / (nWidth > 1 ? nWidth - 1 : 1));
            return c;
        });
    }

    static SDibFrame Uniform(int32_t nWidth, int32_t nHeight, SBgr colour) {
        return Make(nWidth, nHeight, [colour](int32_t, int32_t) { return colour; });
    }

    /// m_Bih as the connected format of this frame sets it.
    void SetAsConnectedFormat() const {
        m_Bih = {};
        m_Bih.biSize = sizeof(BITMAPINFOHEADER);
        m_Bih.biWidth = nWidth;
        m_Bih.biHeight = nHeight;
        m_Bih.biPlanes = 1;
        m_Bih.biBitCount = 24;
        m_Bih.biSizeImage = static_cast<DWORD>(topDown.size());
    }
};

/// Pixel (x, y) of a B,G,R image with the given row step.
inline SBgr PixelAt(const uint8_t* pImage, int32_t nStep, int32_t x, int32_t y) {
    const uint8_t* p = pImage + static_cast<size_t>(y) * nStep + x * 3;
    return {p[0], p[1], p[2]};
}

inline bool IsNear(SBgr a, SBgr b, int nTolerance) {
    return std::abs(a.b - b.b) <= nTolerance && std::abs(a.g - b.g) <= nTolerance && std::abs(a.r - b.r) <= nTolerance;
}

/// A decoded JPEG as B,G,R pixels (the order the library keeps), or empty when unreadable.
struct SDecodedJpeg {
    int nWidth = 0, nHeight = 0;
    std::vector<uint8_t> bgr;

    explicit SDecodedJpeg(const std::string& path) {
        int nComponents = 0;
        stbi_uc* pRgb = stbi_load(path.c_str(), &nWidth, &nHeight, &nComponents, 3);
        if (pRgb == nullptr) {
            nWidth = nHeight = 0;
            return;
        }
        bgr.resize(static_cast<size_t>(nWidth) * nHeight * 3);
        for (size_t i = 0; i < bgr.size(); i += 3) {
            bgr[i] = pRgb[i + 2];
            bgr[i + 1] = pRgb[i + 1];
            bgr[i + 2] = pRgb[i];
        }
        stbi_image_free(pRgb);
    }
    SBgr At(int x, int y) const { return PixelAt(bgr.data(), nWidth * 3, x, y); }
};

/// Files this process has open (on Windows: handles of every kind): a leaked source filter
/// keeps its media file open.
inline int OpenHandleCount() {
    int n = 0;
#ifdef _WIN32
    DWORD nHandles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &nHandles)) {
        n = static_cast<int>(nHandles);
    }
#else
    if (DIR* pDir = opendir("/proc/self/fd")) {
        while (readdir(pDir) != nullptr) {
            ++n;
        }
        closedir(pDir);
    }
#endif
    return n;
}

struct SDirectShowOptions {
    const char* pszThumbnailPath = nullptr;
    int32_t bFast = 1;
    const int32_t* pbCancel = nullptr; // a cleared flag of our own when NULL
    bool bNoCancelFlag = false;        // pass NULL as the cancel flag
};

/// Runs SignVideoCalc on a file (whose window the caller set in pVideo), collecting the log
/// lines and progress into *pReport. The lines come on this thread, the progress from the
/// streaming thread, which has ended when the call returns.
inline int32_t RunDirectShow(const WideString& path, SVideoSignature* pVideo, SCalcReport* pReport,
                             const SDirectShowOptions& options = {}) {
    const int32_t bNoCancel = 0;
    const int32_t* pbCancel = options.pbCancel != nullptr ? options.pbCancel : &bNoCancel;
    t_pReport = pReport;
    const int32_t nResult =
        SignVideoCalc(path.c_str(), pVideo, options.pszThumbnailPath, nullptr, options.bFast,
                      options.bNoCancelFlag ? nullptr : pbCancel, CollectProgress, pReport, CollectLogLine);
    t_pReport = nullptr;
    return nResult;
}

inline WideString DirectShowFixture(const std::string& name) { return ToUtf16(FixturePath(name)); }

/// Gives the record a blob of its own, so that a test can see whether a call kept it.
inline void GiveOldBlob(SVideoSignature* pVideo) {
    delete[] pVideo->pbData;
    pVideo->pbData = new uint8_t[1540]();
    pVideo->cbData = 1540;
}

inline std::vector<WideString> Lines(std::initializer_list<const KorlanChar16*> lines) {
    return std::vector<WideString>(lines.begin(), lines.end());
}

// dshow_av.mp4: audio on the first pin, 162 x 120 video on the second, 4 s at 25 fps.
// dshow_video.mkv: one 96 x 64 video stream, 3 s at 10 fps.
constexpr const char* kAudioVideo = "dshow_av.mp4";
constexpr const char* kVideoOnly = "dshow_video.mkv";

/// The log of a complete run, written out as the caller sees it.
inline std::vector<WideString> CompleteRunLog(const WideString& path, bool bFast) {
    std::vector<WideString> lines = {
        KORLAN_WIDE("SignVideoCalc: MultiByteToWideChar()\n"),
        KORLAN_WIDE("SignVideoCalc: open ") + path + KORLAN_WIDE("\n"),
        KORLAN_WIDE("SignVideoCalc: CoCreateInstance(CLSID_FilterGraph)\n"),
        KORLAN_WIDE("SignVideoCalc: CoCreateInstance(CLSID_SampleGrabber)\n"),
        KORLAN_WIDE("SignVideoCalc: QueryInterface(IID_ISampleGrabber)\n"),
        KORLAN_WIDE("SignVideoCalc: AddFilter(m_pGrabberFilter)\n"),
        KORLAN_WIDE("SignVideoCalc: ZeroMemory()\n"),
        KORLAN_WIDE("SignVideoCalc: SetMediaType()\n"),
        KORLAN_WIDE("SignVideoCalc: AddSourceFilter()\n"),
        KORLAN_WIDE("SignVideoCalc: ConnectFilters(m_pGraph, m_pSrcFilter, m_pGrabberFilter)\n"),
        KORLAN_WIDE("SignVideoCalc: CoCreateInstance(CLSID_NullRenderer)\n"),
        KORLAN_WIDE("SignVideoCalc: AddFilter(m_pNullRenderer)\n"),
        KORLAN_WIDE("SignVideoCalc: ConnectFilters(m_pGraph, m_pGrabberFilter, m_pNullRenderer)\n"),
        KORLAN_WIDE("SignVideoCalc: SetBufferSamples(FALSE)\n"),
        KORLAN_WIDE("SignVideoCalc: SVideoProcessAdapter m_VideoProcessAdapter(pVideo)\n"),
        KORLAN_WIDE("SignVideoCalc: SetCallback(&m_VideoProcessAdapter)\n"),
        KORLAN_WIDE("SignVideoCalc: QueryInterface(IID_IMediaControl)\n"),
        KORLAN_WIDE("SignVideoCalc: QueryInterface(IID_IMediaEventEx)\n"),
    };
    if (bFast) {
        lines.insert(lines.end(), {KORLAN_WIDE("SignVideoCalc: QueryInterface(IID_IMediaFilter)\n"),
                                   KORLAN_WIDE("SignVideoCalc: SetSyncSource(NULL)\n"),
                                   KORLAN_WIDE("SignVideoCalc: SAFE_RELEASE(pMediaFilter)\n")});
    }
    lines.insert(lines.end(),
                 {KORLAN_WIDE("SignVideoCalc: ZeroMemory()\n"), KORLAN_WIDE("SignVideoCalc: GetConnectedMediaType()\n"),
                  KORLAN_WIDE("SignVideoCalc: reinterpret_cast<VIDEOINFOHEADER*>\n"),
                  KORLAN_WIDE("SignVideoCalc: memcpy(&m_Bih, &pVih->bmiHeader, sizeof(m_Bih))\n"),
                  KORLAN_WIDE("SignVideoCalc: mt.cbFormat!=0\n"),
                  KORLAN_WIDE("SignVideoCalc: m_pGraph->QueryInterface(IID_IMediaSeeking, "
                              "reinterpret_cast<void**>(&m_pSeeking))\n"),
                  KORLAN_WIDE("SignVideoCalc: m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME)\n"),
                  KORLAN_WIDE("SignVideoCalc: m_pSeeking->GetDuration(&duration)\n"),
                  KORLAN_WIDE("SignVideoCalc: Run()\n"), KORLAN_WIDE("SignVideoCalc: Waiting\n"),
                  KORLAN_WIDE("SignVideoCalc: Stop()\n"), KORLAN_WIDE("SignVideoCalc: SAFE_RELEAASE(m_pSeeking)\n")});
    return lines;
}

/// The lines of a complete run up to and including the first line equal to pszLast.
inline std::vector<WideString> LogThrough(const std::vector<WideString>& lines, const KorlanChar16* pszLast) {
    const auto it = std::find(lines.begin(), lines.end(), pszLast);
    EXPECT_NE(it, lines.end()) << "no such line in a complete run";
    return std::vector<WideString>(lines.begin(), it == lines.end() ? it : it + 1);
}

/// SignVideoCalc's tests: COM on the thread, the run flag set again afterwards.
class DirectShowCalc : public ComTest {
protected:
    void TearDown() override {
        SignVideoEnable();
        ComTest::TearDown();
    }
    SCalcReport m_Report;
};

} // namespace korlan::test
