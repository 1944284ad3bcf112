// ResizeLinear: entry checks, clipping, the work area and the split of the tile into border
// rings and interior. The same logic serves every level; a level brings only its kernels
// and its floor.
#include "primitives/resize_float.h"
#include "primitives/resize_internal.h"

namespace korlan {
namespace {

constexpr int32_t kBorderRuleMask = 0x0F;

int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }

uint8_t* AlignUp(uint8_t* p, uintptr_t nAlign) { return p + (-(uintptr_t)p & (nAlign - 1)); }

// Column or row of the prepared destination -> first source column or row the tile needs.
int32_t TileOrigin(const SResizeKernels& kernels, const SResizeAxis& axis, int32_t nOffset) {
    const double dRatio = (double)(uint32_t)axis.nSrcReduced / (double)(uint32_t)axis.nDstReduced;
    return (int32_t)kernels.pfnFloorDouble((double)nOffset * dRatio);
}

// Border positions of the tile on one side: the record's count less those before the tile.
int32_t BorderCount(bool bInMemory, int32_t nOutside, int32_t nRecordCount, int32_t nTileSize) {
    if (bInMemory || nOutside >= nRecordCount) return 0;
    return MinInt(nRecordCount - nOutside, nTileSize);
}

// The two row buffers of the interior driver for a rectangle nCols wide, after the offsets.
void PlaceRowBuffers(uint8_t* pAfterIndices, int32_t nCols, int16_t** ppsRowA, int16_t** ppsRowB) {
    uint8_t* pRowA = AlignUp(pAfterIndices, 32);
    *ppsRowA = (int16_t*)pRowA;
    *ppsRowB = (int16_t*)AlignUp(pRowA + 6 * (intptr_t)nCols, 32);
}

ImageStatus CheckResizeArgs(const uint8_t* pSrc, uint8_t* pDst, SImagePoint dstOffset, SImageSize dst,
                            int32_t* pnBorder, const SResizeSpec* pSpecBuffer, uint8_t* pBuffer) {
    int32_t nBorder = *pnBorder;
    if ((nBorder & kBorderRuleMask) == 4) nBorder = (nBorder & IMG_BORDER_IN_MEM) | IMG_BORDER_REPLICATE;
    if ((uint32_t)nBorder > 255) return IMG_ERR_BORDER;
    const int32_t nRule = nBorder & kBorderRuleMask;
    if (nBorder != IMG_BORDER_IN_MEM && nRule != IMG_BORDER_REPLICATE && nRule != IMG_BORDER_REFLECT)
        return IMG_ERR_BORDER;
    if (pSrc == nullptr || pDst == nullptr || pSpecBuffer == nullptr || pBuffer == nullptr) return IMG_ERR_NULL_PTR;
    if (dst.nWidth == 0 || dst.nHeight == 0) return IMG_WRN_NOTHING_DONE;
    const SResizeSpec* pSpec = FindResizeSpec(pSpecBuffer);
    if (pSpec->nMagic != RESIZE_SPEC_MAGIC) return IMG_ERR_BAD_SPEC;
    if (dst.nWidth < 0 || dst.nHeight < 0) return IMG_ERR_SIZE;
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
    const ImageStatus status = CheckResizeArgs(pSrc, pDst, dstOffset, dst, &nBorder, pSpec, pBuffer);
    if (status != IMG_OK) return status;
    const ImageStatus bodyStatus = ResizeLinearTile(g_aResizeKernels[nLevel], pSrc, nSrcStep, pDst, nDstStep,
                                                    dstOffset, dst, nBorder, pBorderValue, pSpec, pBuffer);
    // A refused record stays an error: the clipping warning is for a tile that was written.
    if (bodyStatus < 0) return bodyStatus;
    const SResizeSpec& spec = *FindResizeSpec(pSpec);
    if (dst.nWidth > spec.axisX.nDstSize || dst.nHeight > spec.axisY.nDstSize) return IMG_WRN_CLIPPED;
    return bodyStatus;
}

} // namespace

ImageStatus ResizeLinearTile(const SResizeKernels& kernels, const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst,
                             int32_t nDstStep, SImagePoint dstOffset, SImageSize dst, int32_t nBorder,
                             const uint8_t* pBorderValue, const SResizeSpec* pSpecBuffer, uint8_t* pBuffer) {
    const SResizeSpec& spec = *FindResizeSpec(pSpecBuffer);
    if (spec.bIntegerWeights != 1) {
        if (!HasFloatWeightTables(spec)) return IMG_ERR_BAD_SPEC;
        return ResizeLinearTileFloat(kernels.nLevel, pSrc, nSrcStep, pDst, nDstStep, dstOffset, dst, nBorder,
                                     pBorderValue, &spec, pBuffer);
    }
    const SResizeAxis& axisX = spec.axisX;
    const SResizeAxis& axisY = spec.axisY;
    const int32_t nX = dstOffset.nX, nY = dstOffset.nY;
    const int32_t w = MinInt(dst.nWidth, axisX.nDstSize - nX);
    const int32_t h = MinInt(dst.nHeight, axisY.nDstSize - nY);

    const int32_t ox = TileOrigin(kernels, axisX, nX);
    const int32_t oy = TileOrigin(kernels, axisY, nY);
    int32_t* pnColumnOffset = (int32_t*)AlignUp(pBuffer, 64);
    int32_t* pnRowIndex = pnColumnOffset + w;
    for (int32_t k = 0; k < w; ++k) pnColumnOffset[k] = (int32_t)(3 * (int64_t{axisX.pnIndex[nX + k]} - ox));
    for (int32_t j = 0; j < h; ++j) pnRowIndex[j] = axisY.pnIndex[nY + j] - oy;
    uint8_t* pAfterIndices = (uint8_t*)(pnRowIndex + h);

    const intptr_t nSrcPitch = nSrcStep, nDstPitch = nDstStep;
    const uint16_t* psRowWeight = axisY.psWeight + nY;
    const uint16_t* psColumnWeights = axisX.psWeight + 2 * int64_t{nX};
    int16_t *psRowA, *psRowB;
    if ((nBorder & IMG_BORDER_IN_MEM) == IMG_BORDER_IN_MEM) {
        PlaceRowBuffers(pAfterIndices, w, &psRowA, &psRowB);
        ResizeLinearInterior(kernels, pSrc, pDst, nSrcPitch, nDstPitch, w, h, pnRowIndex, pnColumnOffset,
                             psRowWeight, psColumnWeights, psRowA, psRowB);
        return IMG_OK;
    }

    SResizeBorderArgs border;
    border.pSrc = pSrc;
    border.pDst = pDst;
    border.nSrcStep = nSrcPitch;
    border.nDstStep = nDstPitch;
    border.nOriginOffset = 3 * ox;
    border.nOriginRow = oy;
    border.nSrcWidth = axisX.nSrcSize;
    border.nSrcHeight = axisY.nSrcSize;
    border.nX = nX;
    border.nY = nY;
    border.nWidth = w;
    border.nHeight = h;
    border.pnRowIndex = pnRowIndex;
    border.pnColumnOffset = pnColumnOffset;
    border.psRowWeight = axisY.psWeight;
    border.psColumnWeights = axisX.psWeight;
    // Positions past the tile: prepared rows below it and columns right of it.
    border.nTop = BorderCount(nBorder & IMG_BORDER_IN_MEM_TOP, nY, axisY.nBelow, h);
    border.nBottom = BorderCount(nBorder & IMG_BORDER_IN_MEM_BOTTOM, axisY.nDstSize - h - nY, axisY.nAbove, h);
    border.nLeft = BorderCount(nBorder & IMG_BORDER_IN_MEM_LEFT, nX, axisX.nBelow, w);
    border.nRight = BorderCount(nBorder & IMG_BORDER_IN_MEM_RIGHT, axisX.nDstSize - w - nX, axisX.nAbove, w);
    if ((nBorder & kBorderRuleMask) == IMG_BORDER_REFLECT)
        ResizeBorderReflect(border);
    else
        ResizeBorderReplicate(border);

    const int32_t nRows = h - border.nTop - border.nBottom;
    const int32_t nCols = w - border.nLeft - border.nRight;
    if (nRows > 0 && nCols > 0) {
        PlaceRowBuffers(pAfterIndices, nCols, &psRowA, &psRowB);
        ResizeLinearInterior(kernels, pSrc, pDst + border.nTop * nDstPitch + 3 * border.nLeft, nSrcPitch, nDstPitch,
                             nCols, nRows, pnRowIndex + border.nTop, pnColumnOffset + border.nLeft,
                             psRowWeight + border.nTop, psColumnWeights + 2 * border.nLeft, psRowA, psRowB);
    }
    return IMG_OK;
}

const ResizeLinearFn g_apfnResizeLinear[kDispatchSlots] = {
    SDispatchInit<ResizeLinearFn, g_apfnResizeLinear>::Call,
    ResizeLinearAt<0>, ResizeLinearAt<1>, ResizeLinearAt<2>,
    ResizeLinearAt<3>, ResizeLinearAt<4>, ResizeLinearAt<5>, nullptr};

ImageStatus ResizeLinear(const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst, int32_t nDstStep,
                         SImagePoint dstOffset, SImageSize dst, int32_t nBorder, const uint8_t* pBorderValue,
                         const SResizeSpec* pSpec, uint8_t* pBuffer) {
    return CallDispatched(g_apfnResizeLinear, pSrc, nSrcStep, pDst, nDstStep, dstOffset, dst, nBorder,
                          pBorderValue, pSpec, pBuffer);
}

} // namespace korlan
