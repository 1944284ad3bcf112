// The tile body of the floating-point resize, the same at every level. Included inside
// korlan::levelN after resize_float.inl.

namespace {

inline uint8_t* AlignUp(uint8_t* p, uintptr_t nAlign) {
    return p + ((nAlign - ((uintptr_t)p & (nAlign - 1))) & (nAlign - 1));
}

// The tile's source origin along one axis: floor(offset * ratio), the ratio formed first.
inline int32_t SourceOrigin(int32_t nOffset, const SResizeAxis& axis) {
    const double dRatio = (double)(uint32_t)axis.nSrcReduced / (double)(uint32_t)axis.nDstReduced;
    // The offset is not negative, so truncation is the floor.
    return (int32_t)((double)nOffset * dRatio);
}

// Border positions of the tile on one side: the record's count less the positions that lie
// before the tile, none when the side's in-memory flag is set; at most the tile's size.
inline int32_t BorderCount(bool bInMemory, int32_t nBefore, int32_t nRecordCount, int32_t nTileSize) {
    if (bInMemory || (uint32_t)nBefore >= (uint32_t)nRecordCount) return 0;
    const int32_t n = nRecordCount - nBefore;
    return n < nTileSize ? n : nTileSize;
}

// The two intermediate rows for an interior of nCols columns, each 32-byte aligned.
inline void PlaceFloatRows(uint8_t* pAfterTables, int32_t nCols, float** ppfRowA, float** ppfRowB) {
    uint8_t* pRowA = AlignUp(pAfterTables, 32);
    const uintptr_t nRowBytes = ((uintptr_t)nCols * 12 + 31) & ~(uintptr_t)31;
    *ppfRowA = (float*)pRowA;
    *ppfRowB = (float*)(pRowA + nRowBytes);
}

} // namespace

ImageStatus ResizeLinearTileFloat(const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst, int32_t nDstStep,
                                  SImagePoint dstOffset, SImageSize dst, int32_t nBorder,
                                  const uint8_t* /*pBorderValue*/, const SResizeSpec* pSpec, uint8_t* pBuffer) {
    const uint32_t nKind = (uint32_t)nBorder;
    if (nKind > 255) return IMG_ERR_BORDER;
    const uint32_t nRule = nKind & 0xF;
    if (nKind != (uint32_t)IMG_BORDER_IN_MEM && nRule != (uint32_t)IMG_BORDER_REPLICATE &&
        nRule != (uint32_t)IMG_BORDER_REFLECT)
        return IMG_ERR_BORDER;

    const SResizeAxis& axisY = pSpec->axisY;
    const SResizeAxis& axisX = pSpec->axisX;
    const int32_t x = dstOffset.nX, y = dstOffset.nY;
    const int64_t nColsLeft = (int64_t)axisX.nDstSize - x, nRowsLeft = (int64_t)axisY.nDstSize - y;
    const int32_t nCols = (int32_t)(dst.nWidth < nColsLeft ? dst.nWidth : nColsLeft);
    const int32_t nRows = (int32_t)(dst.nHeight < nRowsLeft ? dst.nHeight : nRowsLeft);
    const float* pfRowWeights = axisY.pfWeight ? axisY.pfWeight : axisY.pfWeightAlt;
    const float* pfColumnWeights = axisX.pfWeight ? axisX.pfWeight : axisX.pfWeightAlt;
    const int32_t nY0 = SourceOrigin(y, axisY);
    const int32_t nX0 = SourceOrigin(x, axisX);

    // Work buffer: column offsets, row indices, then the two intermediate rows.
    int32_t* pnColumnOffset = (int32_t*)AlignUp(pBuffer, 64);
    int32_t* pnRowIndex = pnColumnOffset + nCols;
    for (int32_t k = 0; k < nCols; ++k) pnColumnOffset[k] = 3 * axisX.pnIndex[x + k] - 3 * nX0;
    for (int32_t j = 0; j < nRows; ++j) pnRowIndex[j] = axisY.pnIndex[y + j] - nY0;
    uint8_t* pAfterTables = (uint8_t*)(pnRowIndex + nRows);
    float* pfRowA;
    float* pfRowB;

    if ((nKind & IMG_BORDER_IN_MEM) == IMG_BORDER_IN_MEM) {
        PlaceFloatRows(pAfterTables, nCols, &pfRowA, &pfRowB);
        ResizeLinearInteriorFloat(pSrc, pDst, nSrcStep, nDstStep, nCols, nRows, pnRowIndex, pnColumnOffset,
                                  pfRowWeights + y, pfColumnWeights + x, pfRowA, pfRowB);
        return IMG_OK;
    }

    const int32_t nTop = BorderCount(nKind & IMG_BORDER_IN_MEM_TOP, y, axisY.nBelow, nRows);
    const int32_t nBottom = BorderCount(nKind & IMG_BORDER_IN_MEM_BOTTOM, axisY.nDstSize - nRows - y, axisY.nAbove, nRows);
    const int32_t nLeft = BorderCount(nKind & IMG_BORDER_IN_MEM_LEFT, x, axisX.nBelow, nCols);
    const int32_t nRight = BorderCount(nKind & IMG_BORDER_IN_MEM_RIGHT, axisX.nDstSize - nCols - x, axisX.nAbove, nCols);

    if (nRule == (uint32_t)IMG_BORDER_REPLICATE)
        ResizeFloatBorderReplicate(pSrc, pDst, nSrcStep, nDstStep, 3 * nX0, nY0, axisX.nSrcSize, axisY.nSrcSize, x, y,
                                   nCols, nRows, pnRowIndex, pnColumnOffset, pfRowWeights, pfColumnWeights, nTop,
                                   nBottom, nLeft, nRight);
    else
        ResizeFloatBorderReflect(pSrc, pDst, nSrcStep, nDstStep, 3 * nX0, nY0, axisX.nSrcSize, axisY.nSrcSize, x, y,
                                 nCols, nRows, pnRowIndex, pnColumnOffset, pfRowWeights, pfColumnWeights, nTop,
                                 nBottom, nLeft, nRight);

    const int32_t nInnerRows = nRows - nTop - nBottom, nInnerCols = nCols - nLeft - nRight;
    if (nInnerRows > 0 && nInnerCols > 0) {
        PlaceFloatRows(pAfterTables, nInnerCols, &pfRowA, &pfRowB);
        ResizeLinearInteriorFloat(pSrc, pDst + (ptrdiff_t)nTop * nDstStep + 3 * nLeft, nSrcStep, nDstStep,
                                  nInnerCols, nInnerRows, pnRowIndex + nTop, pnColumnOffset + nLeft,
                                  pfRowWeights + y + nTop, pfColumnWeights + x + nLeft, pfRowA, pfRowB);
    }
    return IMG_OK;
}
