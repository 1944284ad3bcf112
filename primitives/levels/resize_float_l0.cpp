// The floating-point resize kernels at level 0 (SSE2): scalar horizontal kernel, and a vertical
// kernel of 16 values per step once the upper row is 16-byte aligned.
#include <immintrin.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level0 {
#include "primitives/levels/resize_float.inl"

namespace {

bool Overlaps(const void* p, size_t nBytes, const void* q, size_t nOtherBytes) {
    const uintptr_t a = (uintptr_t)p, b = (uintptr_t)q;
    return a < b + nOtherBytes && b < a + nBytes;
}

} // namespace

void ResizeRowHorizontalFloat(const uint8_t* pSrcRow, int32_t nCols, const int32_t* pnColumnOffset,
                              const float* pfColumnWeight, float* pfOut) {
    HorizontalPixelsScalar(pSrcRow, 0, nCols, pnColumnOffset, pfColumnWeight, pfOut);
}

void ResizeRowVerticalFloat(uint8_t* pDstRow, int32_t nValues, float fRowWeight, const float* pfUpper,
                            const float* pfLower) {
    // A destination inside an intermediate row is written value by value, so that no
    // vector store overwrites floats still to be read.
    const size_t nFloatBytes = (size_t)nValues * sizeof(float);
    if (Overlaps(pDstRow, (size_t)nValues, pfUpper, nFloatBytes) ||
        Overlaps(pDstRow, (size_t)nValues, pfLower, nFloatBytes)) {
        VerticalValuesUnfused(pDstRow, 0, nValues, fRowWeight, pfUpper, pfLower);
        return;
    }
    int32_t i = 0;
    const uintptr_t nUpper = (uintptr_t)pfUpper;
    if (nValues >= 16 && (nUpper & 3) == 0) {
        const int32_t nHead = (int32_t)(((16 - (nUpper & 15)) & 15) / 4);
        if (nValues - nHead >= 16) {
            VerticalValuesUnfused(pDstRow, 0, nHead, fRowWeight, pfUpper, pfLower);
            const __m128 vW = _mm_set1_ps(fRowWeight);
            for (i = nHead; i + 16 <= nValues; i += 16) {
                __m128 av[4];
                for (int q = 0; q < 4; ++q)
                    av[q] = Blend4(_mm_load_ps(pfUpper + i + 4 * q), _mm_loadu_ps(pfLower + i + 4 * q), vW);
                _mm_storeu_si128((__m128i*)(pDstRow + i), RoundToBytes(av[0], av[1], av[2], av[3]));
            }
        }
    }
    VerticalValuesUnfused(pDstRow, i, nValues, fRowWeight, pfUpper, pfLower);
}

} // namespace level0
} // namespace korlan
