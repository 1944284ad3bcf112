// Resize row kernels at level 5: 512-bit gathers for the horizontal pass, 32 values per step
// in 512-bit registers for the vertical pass; level 4's steps for the rest.
// GCC 12's AVX-512 intrinsics start from a self-initialised "undefined" vector, which
// -Wmaybe-uninitialized reports wrongly wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"
#include "primitives/resize_fixed_point.h"

namespace korlan {
namespace level5 {
#include "primitives/levels/resize_rows_scalar.inl"
#include "primitives/levels/resize_rows_sse.inl"
#include "primitives/levels/resize_rows_quad.inl"
#include "primitives/levels/resize_rows_gather.inl"

// Each 128-bit lane of the packed results holds 12 values of four pixels, 8 in v01 and 4 in
// v2 (indices from 32 on); these put the 48 values in row order.
static const int16_t kasOrderFirst32[32] = {0,  1,  2,  3,  4,  5,  6,  7,  32, 33, 34, 35, 8,  9,  10, 11,
                                            12, 13, 14, 15, 40, 41, 42, 43, 16, 17, 18, 19, 20, 21, 22, 23};
static const int16_t kasOrderLast16[32] = {48, 49, 50, 51, 24, 25, 26, 27, 28, 29, 30, 31, 56, 57, 58, 59};

static inline __m512i BroadcastShuffle512(const int8_t* pac) { return _mm512_broadcast_i32x4(LoadShuffle(pac)); }

static inline __m512i HorizontalSums512(__m512i vPairs, __m512i vWeights) {
    const __m512i vRound = _mm512_set1_epi32(kHorizontalRound);
    return _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(vPairs, vWeights), vRound), kHorizontalShift);
}

// One 16-pixel step's two gathers, as GatherOct.
struct SSixteenWords {
    __m512i g0, g2;
};

static inline SSixteenWords GatherSixteen(const uint8_t* pSrcRow, const int32_t* pnOffset) {
    const __m512i vOffset = _mm512_loadu_si512(pnOffset);
    return {_mm512_i32gather_epi32(vOffset, pSrcRow, 1), _mm512_i32gather_epi32(vOffset, pSrcRow + 2, 1)};
}

static inline void HorizontalSixteen(SSixteenWords words, const uint16_t* psPairs, int16_t* psOut) {
    const __m512i qAB = _mm512_unpacklo_epi32(words.g0, words.g2);
    const __m512i qCD = _mm512_unpackhi_epi32(words.g0, words.g2);
    const __m512i vWeights = _mm512_loadu_si512(psPairs);
    const __m512i p0 = _mm512_shuffle_epi8(qAB, BroadcastShuffle512(kacShufflePairs0));
    const __m512i p1 = _mm512_or_si512(_mm512_shuffle_epi8(qAB, BroadcastShuffle512(kacShufflePairs1a)),
                                       _mm512_shuffle_epi8(qCD, BroadcastShuffle512(kacShufflePairs1b)));
    const __m512i p2 = _mm512_shuffle_epi8(qCD, BroadcastShuffle512(kacShufflePairs2));
    const __m512i s0 = HorizontalSums512(p0, _mm512_shuffle_epi32(vWeights, (_MM_PERM_ENUM)_MM_SHUFFLE(1, 0, 0, 0)));
    const __m512i s1 = HorizontalSums512(p1, _mm512_shuffle_epi32(vWeights, (_MM_PERM_ENUM)_MM_SHUFFLE(2, 2, 1, 1)));
    const __m512i s2 = HorizontalSums512(p2, _mm512_shuffle_epi32(vWeights, (_MM_PERM_ENUM)_MM_SHUFFLE(3, 3, 3, 2)));
    const __m512i v01 = _mm512_packs_epi32(s0, s1);
    const __m512i v2 = _mm512_packs_epi32(s2, s2);
    const __m512i vFirst = _mm512_permutex2var_epi16(v01, _mm512_loadu_si512(kasOrderFirst32), v2);
    const __m512i vLast = _mm512_permutex2var_epi16(v01, _mm512_loadu_si512(kasOrderLast16), v2);
    _mm512_storeu_si512(psOut, vFirst);
    _mm256_storeu_si256((__m256i*)(psOut + 32), _mm512_castsi512_si256(vLast));
}

void ResizeRowHorizontal(const uint8_t* pSrcRow, uint32_t nCols, const int32_t* pnColumnOffset,
                         const uint16_t* psColumnWeights, int16_t* psOut) {
    uint32_t j = 0;
    // As at level 4: the next step's gathers go out before this step's arithmetic.
    if (j + 16 <= nCols) {
        SSixteenWords words = GatherSixteen(pSrcRow, pnColumnOffset + j);
        for (; j + 32 <= nCols; j += 16) {
            PrefetchColumn(pSrcRow, pnColumnOffset, j, nCols);
            const SSixteenWords next = GatherSixteen(pSrcRow, pnColumnOffset + j + 16);
            HorizontalSixteen(words, psColumnWeights + 2 * j, psOut + 3 * j);
            words = next;
        }
        HorizontalSixteen(words, psColumnWeights + 2 * j, psOut + 3 * j);
        j += 16;
    }
    HorizontalGatheredTail(pSrcRow, j, nCols, pnColumnOffset, psColumnWeights, psOut);
}

void ResizeRowVertical(uint8_t* pDstRow, uint32_t nBytes, uint16_t nRowWeight, const int16_t* psUpper,
                       const int16_t* psLower) {
    const __m512i vPair = _mm512_set1_epi32((nRowWeight << 16) | (kQ14One - nRowWeight));
    const __m512i vRound = _mm512_set1_epi32(kVerticalRound);
    uint32_t k = 0;
    for (; k + 32 <= nBytes; k += 32) {
        const __m512i t = _mm512_loadu_si512(psUpper + k);
        const __m512i b = _mm512_loadu_si512(psLower + k);
        const __m512i lo = _mm512_srai_epi32(
            _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(t, b), vPair), vRound), kVerticalShift);
        const __m512i hi = _mm512_srai_epi32(
            _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(t, b), vPair), vRound), kVerticalShift);
        // Signed then unsigned saturation, as the narrower steps pack: a clamp to 0..255.
        const __m512i v = _mm512_max_epi16(_mm512_packs_epi32(lo, hi), _mm512_setzero_si512());
        _mm256_storeu_si256((__m256i*)(pDstRow + k), _mm512_cvtusepi16_epi8(v));
    }
    VerticalTail(pDstRow, k, nBytes, nRowWeight, psUpper, psLower);
}

} // namespace level5
} // namespace korlan
