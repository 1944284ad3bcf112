// Resize row kernels at level 0: scalar horizontal pass, SSE2 vertical pass.
#include <immintrin.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"
#include "primitives/resize_fixed_point.h"

namespace korlan {
namespace level0 {
#include "primitives/levels/resize_rows_scalar.inl"
#include "primitives/levels/resize_rows_sse.inl"

void ResizeRowHorizontal(const uint8_t* pSrcRow, uint32_t nCols, const int32_t* pnColumnOffset,
                         const uint16_t* psColumnWeights, int16_t* psOut) {
    HorizontalPixels(pSrcRow, 0, nCols, pnColumnOffset, psColumnWeights, psOut);
}

// A scalar head brings the destination to a 16-byte boundary so the 16-value steps store
// aligned; rows without a whole aligned block stay scalar.
void ResizeRowVertical(uint8_t* pDstRow, uint32_t nBytes, uint16_t nRowWeight, const int16_t* psUpper,
                       const int16_t* psLower) {
    const uint32_t nHead = (uint32_t)(-(uintptr_t)pDstRow & 15);
    if (nBytes < nHead + 16) {
        VerticalValues(pDstRow, 0, nBytes, nRowWeight, psUpper, psLower);
        return;
    }
    VerticalValues(pDstRow, 0, nHead, nRowWeight, psUpper, psLower);
    const __m128i vPair = VerticalWeightPair(nRowWeight);
    uint32_t k = nHead;
    for (; k + 16 <= nBytes; k += 16) {
        const __m128i vLow = VerticalEight(psUpper + k, psLower + k, vPair);
        const __m128i vHigh = VerticalEight(psUpper + k + 8, psLower + k + 8, vPair);
        _mm_store_si128((__m128i*)(pDstRow + k), _mm_packus_epi16(vLow, vHigh));
    }
    VerticalValues(pDstRow, k, nBytes, nRowWeight, psUpper, psLower);
}

} // namespace level0
} // namespace korlan
