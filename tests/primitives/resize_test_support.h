// Shared pieces of the resize tests: records and a plain reference of the whole resize
// computed pixel by pixel from the record's tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "primitives/resize_internal.h"
#include "support/levels.h"
#include "support/test_seed.h"

namespace korlan {
namespace resize_test {

/// A record built by one level, in a buffer of the size the same level reports.
class CSpecBuffer {
public:
    CSpecBuffer(int32_t nLevel, SImageSize src, SImageSize dst, size_t nMisalign = 0) {
        int32_t cbSpec = 0, cbInit = 0;
        EXPECT_EQ(g_apfnGetResizeSpecSize[nLevel + 1](src, dst, IMG_INTERPOLATION_LINEAR, 0, &cbSpec, &cbInit), IMG_OK);
        // Room for the shift and 64 guard bytes after the reported size.
        m_abStorage.assign(cbSpec + 128 + nMisalign, 0xCD);
        // Start at a chosen distance past a 64-byte boundary.
        uint8_t* pAligned = m_abStorage.data() + (-(uintptr_t)m_abStorage.data() & 63);
        m_pBuffer = pAligned + nMisalign;
        m_cbSpec = cbSpec;
        EXPECT_EQ(g_apfnInitLinearResize[nLevel + 1](src, dst, (SResizeSpec*)m_pBuffer), IMG_OK);
    }
    SResizeSpec* Buffer() const { return (SResizeSpec*)m_pBuffer; }
    SResizeSpec& Spec() const { return *FindResizeSpec(m_pBuffer); }
    uint8_t* Bytes() const { return m_pBuffer; }
    int32_t Size() const { return m_cbSpec; }

private:
    std::vector<uint8_t> m_abStorage;
    uint8_t* m_pBuffer = nullptr;
    int32_t m_cbSpec = 0;
};

/// A B,G,R image with a margin of pixels around it that the in-memory flags may read.
struct SImage {
    int32_t nWidth = 0, nHeight = 0, nMargin = 0;
    int32_t nStep = 0; // bytes between rows; negative stores the rows bottom-up
    std::vector<uint8_t> abData;
    uint8_t* pOrigin = nullptr; // pixel (0, 0)

    SImage(int32_t w, int32_t h, int32_t nMarginPixels = 0, bool bBottomUp = false, int32_t nPad = 5)
        : nWidth(w), nHeight(h), nMargin(nMarginPixels) {
        const int32_t nRowBytes = 3 * (w + 2 * nMarginPixels) + nPad;
        abData.resize((size_t)nRowBytes * (h + 2 * nMarginPixels));
        nStep = bBottomUp ? -nRowBytes : nRowBytes;
        uint8_t* pFirstRow =
            bBottomUp ? abData.data() + (size_t)nRowBytes * (h + 2 * nMarginPixels - 1) : abData.data();
        pOrigin = pFirstRow + (intptr_t)nMarginPixels * nStep + 3 * nMarginPixels;
    }
    uint8_t* Pixel(int32_t x, int32_t y) { return pOrigin + (intptr_t)y * nStep + 3 * x; }
    uint8_t At(int32_t x, int32_t y, int c) const { return pOrigin[(intptr_t)y * nStep + 3 * x + c]; }
};

inline uint32_t ReferenceRoundQ14(uint32_t e) { return (e + ((e >> 14) & 1) + 8192) >> 14; }

/// The tile of a resize, computed pixel by pixel from the record, the border kind and the
/// source; w x h x 3 bytes, rows packed.
inline std::vector<uint8_t> ReferenceResize(const SResizeSpec& spec, const SImage& img, SImagePoint offset, int32_t w,
                                            int32_t h, int32_t nBorder) {
    const SResizeAxis& ax = spec.axisX;
    const SResizeAxis& ay = spec.axisY;
    const int32_t W = ax.nSrcSize, H = ay.nSrcSize;
    if ((nBorder & 15) == 4) nBorder = (nBorder & 0xF0) | 1;
    const bool bAllInMemory = (nBorder & 0xF0) == 0xF0;
    const bool bReflect = (nBorder & 15) == 3;
    const bool bTopMem = nBorder & 0x10, bBottomMem = nBorder & 0x20, bLeftMem = nBorder & 0x40,
               bRightMem = nBorder & 0x80;
    std::vector<uint8_t> out((size_t)w * h * 3);
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t k = 0; k < w; ++k) {
            const int32_t r = offset.nY + j, c = offset.nX + k;
            const int32_t xi = ax.pnIndex[c], yi = ay.pnIndex[r];
            const uint32_t a0 = ax.psWeight[2 * c], a1 = ax.psWeight[2 * c + 1], b = ay.psWeight[r];
            const bool bTop = !bAllInMemory && yi < 0 && !bTopMem;
            const bool bBottom = !bAllInMemory && yi >= H - 1 && !bBottomMem;
            const bool bLeft = !bAllInMemory && xi < 0 && !bLeftMem;
            const bool bRight = !bAllInMemory && xi >= W - 1 && !bRightMem;
            // Horizontal taps as the bands choose them.
            int32_t t0 = xi, t1 = xi + 1;
            if (bLeft)
                t0 = bReflect ? 1 : 0, t1 = 0;
            else if (bRight)
                t0 = W - 1, t1 = bReflect ? W - 2 : W - 1;
            uint8_t* pOut = &out[((size_t)j * w + k) * 3];
            for (int ch = 0; ch < 3; ++ch) {
                auto hx = [&](int32_t y) { return ReferenceRoundQ14(a0 * img.At(t0, y, ch) + a1 * img.At(t1, y, ch)); };
                auto vy = [&](uint32_t u, uint32_t l) { return ReferenceRoundQ14((16384 - b) * u + b * l); };
                uint32_t v;
                if (bTop || bBottom) {
                    if (!bReflect)
                        v = hx(bTop ? 0 : H - 1);
                    else
                        v = bTop ? vy(hx(1), hx(0)) : vy(hx(H - 1), hx(H - 2));
                } else if (bLeft || bRight) {
                    if (!bReflect) {
                        const int32_t x = bLeft ? 0 : W - 1;
                        v = vy(img.At(x, yi, ch), img.At(x, yi + 1, ch));
                    } else {
                        v = vy(hx(yi), hx(yi + 1));
                    }
                } else {
                    auto h64 = [&](int32_t y) {
                        return (int32_t)((img.At(xi, y, ch) * a0 + img.At(xi + 1, y, ch) * a1 + 128) >> 8);
                    };
                    int32_t d = (h64(yi) * (16384 - (int32_t)b) + h64(yi + 1) * (int32_t)b + 524288) >> 20;
                    v = (uint32_t)(d < 0 ? 0 : d > 255 ? 255 : d);
                }
                pOut[ch] = (uint8_t)v;
            }
        }
    }
    return out;
}

/// Copies the w x h tile at pDst (row step nStep) into packed rows.
inline std::vector<uint8_t> ReadTile(const uint8_t* pDst, int32_t nStep, int32_t w, int32_t h) {
    std::vector<uint8_t> out((size_t)w * h * 3);
    for (int32_t j = 0; j < h; ++j) memcpy(&out[(size_t)j * w * 3], pDst + (intptr_t)j * nStep, (size_t)w * 3);
    return out;
}

} // namespace resize_test
} // namespace korlan
