// Helpers of the DirectShow front end tests: bottom-up DIB frames, running SignVideoCalc on a
// fixture, reading back thumbnails, and counting open files.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Korlan.h"
#include "platform/dshow_test_support.h"
#include "sources/ffmpeg_test_support.h"
#include "sources/video_process_adapter.h"
#include "support/static_jpeg_reader.h"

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

/// Files this process has open: a leaked source filter keeps its media file open.
inline int OpenFileCount() {
    int n = 0;
    if (DIR* pDir = opendir("/proc/self/fd")) {
        while (readdir(pDir) != nullptr) {
            ++n;
        }
        closedir(pDir);
    }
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
inline int32_t RunDirectShow(const std::u16string& path, SVideoSignature* pVideo, SCalcReport* pReport,
                             const SDirectShowOptions& options = {}) {
    const int32_t bNoCancel = 0;
    const int32_t* pbCancel = options.pbCancel != nullptr ? options.pbCancel : &bNoCancel;
    t_pReport = pReport;
    const int32_t nResult = SignVideoCalc(path.c_str(), pVideo, options.pszThumbnailPath, nullptr, options.bFast,
                                          options.bNoCancelFlag ? nullptr : pbCancel, CollectProgress, pReport,
                                          CollectLogLine);
    t_pReport = nullptr;
    return nResult;
}

inline std::u16string DirectShowFixture(const std::string& name) { return ToUtf16(FixturePath(name)); }

/// Gives the record a blob of its own, so that a test can see whether a call kept it.
inline void GiveOldBlob(SVideoSignature* pVideo) {
    delete[] pVideo->pbData;
    pVideo->pbData = new uint8_t[1540]();
    pVideo->cbData = 1540;
}

inline std::vector<std::u16string> Lines(std::initializer_list<const char16_t*> lines) {
    return std::vector<std::u16string>(lines.begin(), lines.end());
}

} // namespace korlan::test
