// ResizeLinear: entry checks, the choice of arithmetic path and the Q14 tile body (its layout
// in resize_tile.cpp). The same logic serves every level; a level brings only its kernels and
// its floor.
#include "primitives/resize_float.h"
#include "primitives/resize_internal.h"

namespace korlan {
namespace {

// Maps and validates nBorder in place and returns the first check that fails; the order below
// fixes which error a call with several faults gets.
ImageStatus CheckResizeArgs(const uint8_t* pSrc, uint8_t* pDst, SImagePoint dstOffset, SImageSize dst,
                            int32_t* pnBorder, const SResizeSpec* pSpecBuffer, uint8_t* pBuffer) {
    int32_t nBorder = *pnBorder;
    // Rule 4 becomes replicate and keeps the IN_MEM bits: IN_MEM | 4 turns into IN_MEM |
    // IMG_BORDER_REPLICATE.
    if ((nBorder & kBorderRuleMask) == 4) nBorder = (nBorder & IMG_BORDER_IN_MEM) | IMG_BORDER_REPLICATE;
    // The unsigned cast also refuses negative kinds.
    if ((uint32_t)nBorder > 255) return IMG_ERR_BORDER;
    const int32_t nRule = nBorder & kBorderRuleMask;
    // IN_MEM on its own passes; any other kind needs the replicate or reflect rule.
    if (nBorder != IMG_BORDER_IN_MEM && nRule != IMG_BORDER_REPLICATE && nRule != IMG_BORDER_REFLECT)
        return IMG_ERR_BORDER;
    if (pSrc == nullptr || pDst == nullptr || pSpecBuffer == nullptr || pBuffer == nullptr) return IMG_ERR_NULL_PTR;
    // An empty size returns the warning before the record is read; negative sizes go on and fail
    // at the size check, after the magic check.
    if (dst.nWidth == 0 || dst.nHeight == 0) return IMG_WRN_NOTHING_DONE;
    const SResizeSpec* pSpec = FindResizeSpec(pSpecBuffer);
    if (pSpec->nMagic != RESIZE_SPEC_MAGIC) return IMG_ERR_BAD_SPEC;
    if (dst.nWidth < 0 || dst.nHeight < 0) return IMG_ERR_SIZE;
    // The offset must fall inside the record's destination; the size may run past it and is
    // clipped by the tile layout.
    if (dstOffset.nX < 0 || dstOffset.nY < 0 || dstOffset.nX >= pSpec->axisX.nDstSize ||
        dstOffset.nY >= pSpec->axisY.nDstSize)
        return IMG_ERR_OFFSET;
    if (pSpec->bAntialias != 0) return IMG_ERR_MODE;
    if (pSpec->nInterpolation != IMG_INTERPOLATION_LINEAR) return IMG_ERR_BAD_SPEC;
    *pnBorder = nBorder;
    return IMG_OK;
}

template <int nLevel>
ImageStatus ResizeLinearAt(const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst, int32_t nDstStep,
                           SImagePoint dstOffset, SImageSize dst, int32_t nBorder, const uint8_t* pBorderValue,
                           const SResizeSpec* pSpec, uint8_t* pBuffer) {
    // nBorder goes by address so the mapped kind reaches the tile body.
    const ImageStatus status = CheckResizeArgs(pSrc, pDst, dstOffset, dst, &nBorder, pSpec, pBuffer);
    if (status != IMG_OK) return status;
    const ImageStatus bodyStatus = ResizeLinearTile(g_aResizeKernels[nLevel], pSrc, nSrcStep, pDst, nDstStep, dstOffset,
                                                    dst, nBorder, pBorderValue, pSpec, pBuffer);
    // A refused record stays an error: the clipping warning is for a tile that was written.
    if (bodyStatus < 0) return bodyStatus;
    const SResizeSpec& spec = *FindResizeSpec(pSpec);
    // Only a successful body gets here; IMG_WRN_CLIPPED then replaces IMG_OK when the requested
    // width or height exceeds the record's destination size.
    if (dst.nWidth > spec.axisX.nDstSize || dst.nHeight > spec.axisY.nDstSize) return IMG_WRN_CLIPPED;
    return bodyStatus;
}

} // namespace

ImageStatus ResizeLinearTile(const SResizeKernels& kernels, const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst,
                             int32_t nDstStep, SImagePoint dstOffset, SImageSize dst, int32_t nBorder,
                             const uint8_t* pBorderValue, const SResizeSpec* pSpecBuffer, uint8_t* pBuffer) {
    const SResizeSpec& spec = *FindResizeSpec(pSpecBuffer);
    // Any bIntegerWeights other than 1 sends the whole call down the float path, which needs float
    // tables on both axes.
    if (spec.bIntegerWeights != 1) {
        if (!HasFloatWeightTables(spec)) return IMG_ERR_BAD_SPEC;
        // Passes the record found in the buffer, not the caller's pointer.
        return ResizeLinearTileFloat(kernels, pSrc, nSrcStep, pDst, nDstStep, dstOffset, dst, nBorder, pBorderValue,
                                     &spec, pBuffer);
    }
    const uint16_t* psRowWeight = spec.axisY.psWeight;
    // axisY holds one weight per row, axisX a pair per column, hence the factor 2 below.
    const uint16_t* psColumnWeights = spec.axisX.psWeight;
    const SResizeTile tile =
        LayOutResizeTile(kernels, spec, pSrc, nSrcStep, pDst, nDstStep, dstOffset, dst, nBorder, pBuffer);
    auto fnBorderRule = [&](bool bReflect) {
        (bReflect ? ResizeBorderReflect : ResizeBorderReplicate)(tile, psRowWeight, psColumnWeights);
    };
    auto fnInterior = [&](int32_t nTop, int32_t nLeft, int32_t nRows, int32_t nCols) {
        int16_t *psRowA, *psRowB;
        PlaceRowBuffers(tile, nCols, &psRowA, &psRowB);
        // Tables are offset by the interior's top and left so its first row and column sit at
        // index 0: with tile.nX 10 and nLeft 2, the column pairs start at uint16 index 24.
        ResizeLinearInterior(kernels, tile.pSrc, TilePixel(tile, nTop, nLeft), tile.nSrcStep, tile.nDstStep, nCols,
                             nRows, tile.pnRowIndex + nTop, tile.pnColumnOffset + nLeft, psRowWeight + tile.nY + nTop,
                             psColumnWeights + 2 * ((intptr_t)tile.nX + nLeft), psRowA, psRowB);
    };
    CoverResizeTile(tile, nBorder, fnBorderRule, fnInterior);
    return IMG_OK;
}

// Slot N + 1 is ResizeLinearAt<N>; slot 0 chooses the level.
KORLAN_DISPATCH_TABLE(ResizeLinearFn, g_apfnResizeLinear, ResizeLinearAt);

ImageStatus ResizeLinear(const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst, int32_t nDstStep, SImagePoint dstOffset,
                         SImageSize dst, int32_t nBorder, const uint8_t* pBorderValue, const SResizeSpec* pSpec,
                         uint8_t* pBuffer) {
    return CallDispatched(g_apfnResizeLinear, pSrc, nSrcStep, pDst, nDstStep, dstOffset, dst, nBorder, pBorderValue,
                          pSpec, pBuffer);
}

} // namespace korlan
