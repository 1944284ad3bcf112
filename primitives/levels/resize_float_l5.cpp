// The floating-point resize kernels at level 5 (AVX-512): 16 pixels per horizontal step from
// 32-bit gathers, 16 values per vertical step in 256-bit registers; blends fused.
// GCC 12's AVX-512 header trips the uninitialized warnings on its own undefined-vector helpers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#include <string.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level5 {
#include "primitives/levels/resize_float.inl"

namespace {

// Per 128-bit lane: the left-tap bytes (0-2 of each word at o) or the right-tap bytes
// (1-3 of each word at o + 2) of four pixels, packed into the lane's low 12 bytes.
inline __m512i PackTapBytes(__m512i vWords, int nFirstByte) {
    const __m128i vPick = nFirstByte == 0 ? _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)
                                          : _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    const __m512i vPacked = _mm512_shuffle_epi8(vWords, _mm512_broadcast_i32x4(vPick));
    // Join the four lanes' 12 bytes into the low 48 bytes.
    const __m512i vJoin = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
    return _mm512_permutexvar_epi32(vJoin, vPacked);
}

void HorizontalSixteen(const uint8_t* pSrcRow, const int32_t* pnColumnOffset, const float* pfWeight, float* pfOut) {
    const __m512i vOffset = _mm512_loadu_si512(pnColumnOffset);
    // Words at o and o + 2: the two pixels' six bytes and no byte beyond them.
    const __m512i vLo = _mm512_i32gather_epi32(vOffset, pSrcRow, 1);
    const __m512i vHi = _mm512_i32gather_epi32(_mm512_add_epi32(vOffset, _mm512_set1_epi32(2)), pSrcRow, 1);
    const __m512i vLeft = PackTapBytes(vLo, 0);
    const __m512i vRight = PackTapBytes(vHi, 1);
    const __m512 vW = _mm512_loadu_ps(pfWeight);
    // Output lane i of part q belongs to pixel (16q + i) / 3.
    const __m512i avSpread[3] = {_mm512_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
                                 _mm512_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
                                 _mm512_setr_epi32(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
    const __m128i avLeftBytes[3] = {_mm512_extracti32x4_epi32(vLeft, 0), _mm512_extracti32x4_epi32(vLeft, 1),
                                    _mm512_extracti32x4_epi32(vLeft, 2)};
    const __m128i avRightBytes[3] = {_mm512_extracti32x4_epi32(vRight, 0), _mm512_extracti32x4_epi32(vRight, 1),
                                     _mm512_extracti32x4_epi32(vRight, 2)};
    for (int q = 0; q < 3; ++q) {
        const __m512i vA = _mm512_cvtepu8_epi32(avLeftBytes[q]);
        const __m512i vB = _mm512_cvtepu8_epi32(avRightBytes[q]);
        const __m512 vDiff = _mm512_cvtepi32_ps(_mm512_sub_epi32(vB, vA));
        const __m512 vOut = _mm512_fmadd_ps(vDiff, _mm512_permutexvar_ps(avSpread[q], vW), _mm512_cvtepi32_ps(vA));
        _mm512_storeu_ps(pfOut + 16 * q, vOut);
    }
}

// Eight values a + (b - a) * w, fused, rounded to bytes.
inline __m128i VerticalEight(const float* pfUpper, const float* pfLower, __m256 vW) {
    const __m256 vA = _mm256_loadu_ps(pfUpper);
    const __m256 v = _mm256_fmadd_ps(_mm256_sub_ps(_mm256_loadu_ps(pfLower), vA), vW, vA);
    const __m256i n = _mm256_cvtps_epi32(v);
    return _mm_packs_epi32(_mm256_castsi256_si128(n), _mm256_extracti128_si256(n, 1));
}

} // namespace

void ResizeRowHorizontalFloat(const uint8_t* pSrcRow, int32_t nCols, const int32_t* pnColumnOffset,
                              const float* pfColumnWeight, float* pfOut) {
    int32_t k = 0;
    for (; k + 16 <= nCols; k += 16) HorizontalSixteen(pSrcRow, pnColumnOffset + k, pfColumnWeight + k, pfOut + 3 * k);
    const int* pnBase = (const int*)pSrcRow;
    for (; k + 4 <= nCols; k += 4) {
        const __m128i vOffset = _mm_loadu_si128((const __m128i*)(pnColumnOffset + k));
        const __m128i vLo = _mm_i32gather_epi32(pnBase, vOffset, 1);
        const __m128i vHi = _mm_i32gather_epi32(pnBase, _mm_add_epi32(vOffset, _mm_set1_epi32(2)), 1);
        HorizontalFourFromWords(vLo, vHi, pfColumnWeight + k, pfOut + 3 * k);
    }
    HorizontalPixelsScalar(pSrcRow, k, nCols, pnColumnOffset, pfColumnWeight, pfOut);
}

void ResizeRowVerticalFloat(uint8_t* pDstRow, int32_t nValues, float fRowWeight, const float* pfUpper,
                            const float* pfLower) {
    const __m256 vW = _mm256_set1_ps(fRowWeight);
    int32_t i = 0;
    for (; i + 16 <= nValues; i += 16) {
        const __m128i v0 = VerticalEight(pfUpper + i, pfLower + i, vW);
        const __m128i v1 = VerticalEight(pfUpper + i + 8, pfLower + i + 8, vW);
        _mm_storeu_si128((__m128i*)(pDstRow + i), _mm_packus_epi16(v0, v1));
    }
    if (i + 8 <= nValues) {
        const __m128i v = VerticalEight(pfUpper + i, pfLower + i, vW);
        _mm_storel_epi64((__m128i*)(pDstRow + i), _mm_packus_epi16(v, v));
        i += 8;
    }
    if (i + 4 <= nValues) {
        const __m128 v = Blend4(_mm_loadu_ps(pfUpper + i), _mm_loadu_ps(pfLower + i), _mm_set1_ps(fRowWeight));
        const __m128 vZero = _mm_setzero_ps();
        Store4Bytes(pDstRow + i, RoundToBytes(v, vZero, vZero, vZero));
        i += 4;
    }
    // The last (values mod 4) are rounded three times.
    VerticalValuesUnfused(pDstRow, i, nValues, fRowWeight, pfUpper, pfLower);
}

} // namespace level5
} // namespace korlan
