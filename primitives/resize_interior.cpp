// The interior of a resize tile: separable two-pass Q14 arithmetic with a two-row cache, so
// each source row the rectangle needs is filtered horizontally once. Written once for every
// level; the level's row kernels do the pixel work.
#include "primitives/resize_internal.h"

namespace korlan {

void ResizeLinearInterior(const SResizeKernels& kernels, const uint8_t* pSrc, uint8_t* pDst, intptr_t nSrcStep,
                          intptr_t nDstStep, int32_t nCols, int32_t nRows, const int32_t* pnRowIndex,
                          const int32_t* pnColumnOffset, const uint16_t* psRowWeight,
                          const uint16_t* psColumnWeights, int16_t* psRowA, int16_t* psRowB) {
    if (nCols <= 0 || nRows <= 0) return;
    const ResizeRowHorizontalFn pfnHorizontal = kernels.pfnRowHorizontal;
    const ResizeRowVerticalFn pfnVertical = kernels.pfnRowVertical;
    const uint32_t nCount = (uint32_t)nCols;
    auto filterRow = [&](int32_t nRow, int16_t* psOut) {
        pfnHorizontal(pSrc + nRow * nSrcStep, nCount, pnColumnOffset, psColumnWeights, psOut);
    };

    // psLower holds source row nCached + 1, psUpper row nCached once a destination row used it.
    int32_t nCached = pnRowIndex[0] - 1;
    int16_t* psLower = psRowB;
    int16_t* psUpper = psRowA;
    filterRow(pnRowIndex[0], psLower);
    for (int32_t i = 0; i < nRows; ++i) {
        const int32_t e = pnRowIndex[i];
        if (e > nCached) {
            int16_t* psOldLower = psLower;
            psLower = psUpper;
            psUpper = psOldLower;
            filterRow(e + 1, psLower);
            if (e > nCached + 1) filterRow(e, psUpper);
            nCached = e;
        }
        pfnVertical(pDst + i * nDstStep, 3 * nCount, psRowWeight[i], psUpper, psLower);
    }
}

} // namespace korlan
