// Resize row kernels at level 4: 256-bit gathers for the horizontal pass, 32 values per step
// in 256-bit registers for the vertical pass.
#include <immintrin.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"
#include "primitives/resize_fixed_point.h"

namespace korlan {
namespace level4 {
#include "primitives/levels/resize_rows_scalar.inl"
#include "primitives/levels/resize_rows_sse.inl"
#include "primitives/levels/resize_rows_quad.inl"
#include "primitives/levels/resize_rows_gather.inl"

void ResizeRowHorizontal(const uint8_t* pSrcRow, uint32_t nCols, const int32_t* pnColumnOffset,
                         const uint16_t* psColumnWeights, int16_t* psOut) {
    HorizontalGatheredTail(pSrcRow, 0, nCols, pnColumnOffset, psColumnWeights, psOut);
}

// Sixteen values in order: the in-lane unpacks and the in-lane pack undo each other.
static inline __m256i VerticalSixteen(const int16_t* psUpper, const int16_t* psLower, __m256i vPair) {
    const __m256i t = _mm256_loadu_si256((const __m256i*)psUpper);
    const __m256i b = _mm256_loadu_si256((const __m256i*)psLower);
    const __m256i vRound = _mm256_set1_epi32(kVerticalRound);
    const __m256i lo = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(t, b), vPair), vRound), kVerticalShift);
    const __m256i hi = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(t, b), vPair), vRound), kVerticalShift);
    return _mm256_packs_epi32(lo, hi);
}

void ResizeRowVertical(uint8_t* pDstRow, uint32_t nBytes, uint16_t nRowWeight, const int16_t* psUpper,
                       const int16_t* psLower) {
    const __m256i vPair = _mm256_set1_epi32((nRowWeight << 16) | (kQ14One - nRowWeight));
    uint32_t k = 0;
    for (; k + 32 <= nBytes; k += 32) {
        const __m256i vBytes = _mm256_packus_epi16(VerticalSixteen(psUpper + k, psLower + k, vPair),
                                                   VerticalSixteen(psUpper + k + 16, psLower + k + 16, vPair));
        // The pack interleaved the two halves by 64-bit quarters.
        _mm256_storeu_si256((__m256i*)(pDstRow + k), _mm256_permute4x64_epi64(vBytes, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    VerticalTail(pDstRow, k, nBytes, nRowWeight, psUpper, psLower);
}

} // namespace level4
} // namespace korlan
