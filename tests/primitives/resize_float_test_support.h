// Shared pieces of the floating-point resize tests: each level's functions, the plain
// arithmetic of the two level groups, float weight tables for a record, and a reference of
// the whole tile computed pixel by pixel from the record.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "primitives/resize_float.h"
#include "resize_test_support.h"

namespace korlan {
namespace resize_test {

struct SFloatKernels {
    float (*pfnBlend)(float, float, float);
    uint8_t (*pfnRound)(float);
    void (*pfnHorizontal)(const uint8_t*, int32_t, const int32_t*, const float*, float*);
    void (*pfnVertical)(uint8_t*, int32_t, float, const float*, const float*);
};

inline SFloatKernels FloatKernels(int32_t nLevel) {
    const SResizeKernels& k = g_aResizeKernels[nLevel];
    return {k.pfnBlendFloat, k.pfnRoundFloatU8, k.pfnRowHorizontalFloat, k.pfnRowVerticalFloat};
}

/// Levels 4 and 5 fuse the product and the sum of a blend.
inline bool IsFusedLevel(int32_t nLevel) { return nLevel >= 4; }

/// a * b + c rounded once, by the instruction that the fused levels use: the C library's fmaf
/// need not be exact (mingw's is not). Only for levels whose processor has FMA.
__attribute__((target("fma"))) inline float FusedMultiplyAdd(float a, float b, float c) {
    return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
}

/// a + (b - a) * w: three roundings, or the product and sum fused.
inline float ReferenceBlend(float a, float b, float w, bool bFused) {
    const float d = b - a;
    if (bFused) return FusedMultiplyAdd(d, w, a);
    const volatile float p = d * w; // volatile: never contracted into a fused operation
    return a + p;
}

/// Nearest integer, ties to even; NaN and values beyond int32 count as the most negative.
inline uint8_t ReferenceRound(float v) {
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return 0;
    const float r = std::nearbyint(v);
    return r <= 0.0f ? 0 : r >= 255.0f ? 255 : (uint8_t)r;
}

/// How many of a vertical row's nValues the level blends fused: all but the last
/// (nValues mod 4) at levels 4 and 5, none below.
inline int32_t FusedValueCount(int32_t nLevel, int32_t nValues) {
    return IsFusedLevel(nLevel) ? nValues - nValues % 4 : 0;
}

/// Float weight tables attached to a record, which then takes the floating-point path.
struct SFloatTables {
    std::vector<float> afRow, afColumn;

    /// Random weights in [fLow, fHigh).
    SFloatTables(SResizeSpec& spec, std::mt19937& rng, float fLow = 0.0f, float fHigh = 1.0f) {
        std::uniform_real_distribution<float> dist(fLow, fHigh);
        afRow.resize(spec.axisY.nDstSize);
        afColumn.resize(spec.axisX.nDstSize);
        for (float& f : afRow) f = dist(rng);
        for (float& f : afColumn) f = dist(rng);
        spec.axisY.pfWeight = afRow.data();
        spec.axisX.pfWeight = afColumn.data();
        spec.bIntegerWeights = 0;
    }
};

/// The tile of a floating-point resize at nLevel, computed pixel by pixel from the record
/// (indices and float tables), the border kind and the source; w x h x 3 bytes, rows packed.
inline std::vector<uint8_t> ReferenceResizeFloat(int32_t nLevel, const SResizeSpec& spec, const SImage& img,
                                                 SImagePoint offset, int32_t w, int32_t h, int32_t nBorder) {
    const bool bFused = IsFusedLevel(nLevel);
    const SResizeAxis& ax = spec.axisX;
    const SResizeAxis& ay = spec.axisY;
    const float* pfWx = ax.pfWeight ? ax.pfWeight : ax.pfWeightAlt;
    const float* pfWy = ay.pfWeight ? ay.pfWeight : ay.pfWeightAlt;
    const int32_t W = ax.nSrcSize, H = ay.nSrcSize;
    if ((nBorder & 15) == 4) nBorder = (nBorder & 0xF0) | 1;
    const bool bAllInMemory = (nBorder & 0xF0) == 0xF0;
    const bool bReflect = (nBorder & 15) == 3;
    // Border rows and columns of this tile, counted from the indices themselves.
    int32_t nTop = 0, nBottom = 0, nLeft = 0, nRight = 0;
    if (!bAllInMemory) {
        for (int32_t j = 0; j < h; ++j) {
            nTop += ay.pnIndex[offset.nY + j] < 0 && !(nBorder & 0x10);
            nBottom += ay.pnIndex[offset.nY + j] >= H - 1 && !(nBorder & 0x20);
        }
        for (int32_t k = 0; k < w; ++k) {
            nLeft += ax.pnIndex[offset.nX + k] < 0 && !(nBorder & 0x40);
            nRight += ax.pnIndex[offset.nX + k] >= W - 1 && !(nBorder & 0x80);
        }
    }
    const int32_t nInnerValues = 3 * (w - nLeft - nRight);
    auto blend = [&](float a, float b, float wt) { return ReferenceBlend(a, b, wt, bFused); };
    std::vector<uint8_t> out((size_t)w * h * 3);
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t k = 0; k < w; ++k) {
            const int32_t r = offset.nY + j, c = offset.nX + k;
            const int32_t xi = ax.pnIndex[c], yi = ay.pnIndex[r];
            const float wx = pfWx[c], wy = pfWy[r];
            const bool bTop = j < nTop, bBottom = j >= h - nBottom;
            const bool bLeft = k < nLeft, bRight = k >= w - nRight;
            int32_t t0 = xi, t1 = xi + 1;
            if (xi < 0 && nLeft > 0)
                t0 = bReflect ? 1 : 0, t1 = 0;
            else if (xi >= W - 1 && nRight > 0)
                t0 = W - 1, t1 = bReflect ? W - 2 : W - 1;
            uint8_t* pOut = &out[((size_t)j * w + k) * 3];
            for (int ch = 0; ch < 3; ++ch) {
                auto P = [&](int32_t x, int32_t y) { return (float)img.At(x, y, ch); };
                auto hx = [&](int32_t y) { return blend(P(t0, y), P(t1, y), wx); };
                float v;
                if (bTop || bBottom) {
                    if (!bReflect)
                        v = hx(bTop ? 0 : H - 1);
                    else
                        v = bTop ? blend(hx(1), hx(0), wy) : blend(hx(H - 1), hx(H - 2), wy);
                } else if (bLeft || bRight) {
                    const int32_t x0 = bLeft ? (bReflect ? 1 : 0) : W - 1;
                    const int32_t x1 = bLeft ? 0 : (bReflect ? W - 2 : W - 1);
                    if (!bReflect) {
                        v = blend(P(x0, yi), P(x0, yi + 1), wy);
                    } else {
                        // The second row's blend is not formed on its own.
                        const float a = blend(P(x0, yi), P(x1, yi), wx);
                        const float d = P(x1, yi + 1) - P(x0, yi + 1);
                        const float toLower = P(x0, yi + 1) - a;
                        if (bFused) {
                            v = FusedMultiplyAdd(FusedMultiplyAdd(wx, d, toLower), wy, a);
                        } else {
                            const volatile float p = wx * d;
                            const volatile float t = toLower + p;
                            const volatile float q = t * wy;
                            v = a + q;
                        }
                    }
                } else {
                    const float upper = blend(P(xi, yi), P(xi + 1, yi), wx);
                    const float lower = blend(P(xi, yi + 1), P(xi + 1, yi + 1), wx);
                    const int32_t nValue = 3 * (k - nLeft) + ch;
                    v = ReferenceBlend(upper, lower, wy, nValue < FusedValueCount(nLevel, nInnerValues));
                }
                pOut[ch] = ReferenceRound(v);
            }
        }
    }
    return out;
}

} // namespace resize_test
} // namespace korlan
