// The layout of a resize tile, the same for both arithmetic paths: clipping, the source
// origin, the two tables in the work buffer and the border counts.
#include "primitives/resize_internal.h"

namespace korlan {
namespace {

int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }

// Column or row of the prepared destination -> first source column or row the tile needs.
// The product is never negative, so this floor is also its truncation.
int32_t TileOrigin(const SResizeKernels& kernels, const SResizeAxis& axis, int32_t nOffset) {
    const double dRatio = (double)(uint32_t)axis.nSrcReduced / (double)(uint32_t)axis.nDstReduced;
    return (int32_t)kernels.pfnFloorDouble((double)nOffset * dRatio);
}

// Border positions of the tile on one side: the record's count less those before the tile.
// nOutside is never negative, and neither is a count InitLinearResize writes; a negative
// count (a damaged record) means no border positions.
int32_t BorderCount(bool bInMemory, int32_t nOutside, int32_t nRecordCount, int32_t nTileSize) {
    if (bInMemory || nOutside >= nRecordCount) return 0;
    return MinInt(nRecordCount - nOutside, nTileSize);
}

} // namespace

SResizeTile LayOutResizeTile(const SResizeKernels& kernels, const SResizeSpec& spec, const uint8_t* pSrc,
                             int32_t nSrcStep, uint8_t* pDst, int32_t nDstStep, SImagePoint dstOffset, SImageSize dst,
                             int32_t nBorder, uint8_t* pBuffer) {
    const SResizeAxis& axisX = spec.axisX;
    const SResizeAxis& axisY = spec.axisY;
    SResizeTile t;
    t.pSrc = pSrc;
    t.pDst = pDst;
    t.nSrcStep = nSrcStep;
    t.nDstStep = nDstStep;
    t.nSrcWidth = axisX.nSrcSize;
    t.nSrcHeight = axisY.nSrcSize;
    t.nX = dstOffset.nX;
    t.nY = dstOffset.nY;
    t.nWidth = MinInt(dst.nWidth, axisX.nDstSize - t.nX);
    t.nHeight = MinInt(dst.nHeight, axisY.nDstSize - t.nY);

    const int32_t ox = TileOrigin(kernels, axisX, t.nX);
    const int32_t oy = TileOrigin(kernels, axisY, t.nY);
    t.nOriginOffset = 3 * ox;
    t.nOriginRow = oy;
    t.pnColumnOffset = (int32_t*)(pBuffer + (-(uintptr_t)pBuffer & 63));
    t.pnRowIndex = t.pnColumnOffset + t.nWidth;
    for (int32_t k = 0; k < t.nWidth; ++k) t.pnColumnOffset[k] = (int32_t)(3 * (int64_t{axisX.pnIndex[t.nX + k]} - ox));
    for (int32_t j = 0; j < t.nHeight; ++j) t.pnRowIndex[j] = axisY.pnIndex[t.nY + j] - oy;
    t.pAfterTables = (uint8_t*)(t.pnRowIndex + t.nHeight);

    // Positions past the tile: prepared rows below it and columns right of it.
    t.nTop = BorderCount(nBorder & IMG_BORDER_IN_MEM_TOP, t.nY, axisY.nBelow, t.nHeight);
    t.nBottom =
        BorderCount(nBorder & IMG_BORDER_IN_MEM_BOTTOM, axisY.nDstSize - t.nHeight - t.nY, axisY.nAbove, t.nHeight);
    t.nLeft = BorderCount(nBorder & IMG_BORDER_IN_MEM_LEFT, t.nX, axisX.nBelow, t.nWidth);
    t.nRight = BorderCount(nBorder & IMG_BORDER_IN_MEM_RIGHT, axisX.nDstSize - t.nWidth - t.nX, axisX.nAbove, t.nWidth);
    return t;
}

} // namespace korlan
