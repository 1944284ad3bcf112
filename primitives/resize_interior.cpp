// The interior of a resize tile, for both arithmetic paths: separable two-pass arithmetic with
// a two-row cache, so each source row the rectangle needs is filtered horizontally once.
// Written once for every level; the level's row kernels do the pixel work.
#include "primitives/resize_float.h"
#include "primitives/resize_internal.h"

namespace korlan {
namespace {

// The arguments of both drivers, with the path's two row kernels, its count type and its
// weight and intermediate row types.
template <typename HorizontalFn, typename VerticalFn, typename Count, typename RowWeight, typename ColumnWeight,
          typename Row>
void ComputeInterior(HorizontalFn pfnHorizontal, VerticalFn pfnVertical, const uint8_t* pSrc, uint8_t* pDst,
                     intptr_t nSrcStep, intptr_t nDstStep, Count nCols, int32_t nRows, const int32_t* pnRowIndex,
                     const int32_t* pnColumnOffset, const RowWeight* pRowWeight, const ColumnWeight* pColumnWeights,
                     Row* pRowA, Row* pRowB) {
    if ((int32_t)nCols <= 0 || nRows <= 0) return;
    auto filterRow = [&](int32_t nRow, Row* pOut) {
        pfnHorizontal(pSrc + nRow * nSrcStep, nCols, pnColumnOffset, pColumnWeights, pOut);
    };

    // pLower holds source row nCached + 1, pUpper row nCached once a destination row used it.
    int32_t nCached = pnRowIndex[0] - 1;
    Row* pLower = pRowB;
    Row* pUpper = pRowA;
    filterRow(pnRowIndex[0], pLower);
    for (int32_t i = 0; i < nRows; ++i) {
        const int32_t e = pnRowIndex[i];
        if (e > nCached) {
            Row* pOldLower = pLower;
            pLower = pUpper;
            pUpper = pOldLower;
            filterRow(e + 1, pLower);
            if (e > nCached + 1) filterRow(e, pUpper);
            nCached = e;
        }
        pfnVertical(pDst + i * nDstStep, 3 * nCols, pRowWeight[i], pUpper, pLower);
    }
}

} // namespace

void ResizeLinearInterior(const SResizeKernels& kernels, const uint8_t* pSrc, uint8_t* pDst, intptr_t nSrcStep,
                          intptr_t nDstStep, int32_t nCols, int32_t nRows, const int32_t* pnRowIndex,
                          const int32_t* pnColumnOffset, const uint16_t* psRowWeight, const uint16_t* psColumnWeights,
                          int16_t* psRowA, int16_t* psRowB) {
    ComputeInterior(kernels.pfnRowHorizontal, kernels.pfnRowVertical, pSrc, pDst, nSrcStep, nDstStep, (uint32_t)nCols,
                    nRows, pnRowIndex, pnColumnOffset, psRowWeight, psColumnWeights, psRowA, psRowB);
}

void ResizeLinearInteriorFloat(const SResizeKernels& kernels, const uint8_t* pSrc, uint8_t* pDst, intptr_t nSrcStep,
                               intptr_t nDstStep, int32_t nCols, int32_t nRows, const int32_t* pnRowIndex,
                               const int32_t* pnColumnOffset, const float* pfRowWeight, const float* pfColumnWeight,
                               float* pfRowA, float* pfRowB) {
    ComputeInterior(kernels.pfnRowHorizontalFloat, kernels.pfnRowVerticalFloat, pSrc, pDst, nSrcStep, nDstStep, nCols,
                    nRows, pnRowIndex, pnColumnOffset, pfRowWeight, pfColumnWeight, pfRowA, pfRowB);
}

} // namespace korlan
