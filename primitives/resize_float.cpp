// The tile body of the floating-point path: the Q14 path's layout and cover with float
// weights, float border rules and the float interior driver.
#include "primitives/resize_float.h"

namespace korlan {

ImageStatus ResizeLinearTileFloat(const SResizeKernels& kernels, const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst,
                                  int32_t nDstStep, SImagePoint dstOffset, SImageSize dst, int32_t nBorder,
                                  const uint8_t* /*pBorderValue*/, const SResizeSpec* pSpec, uint8_t* pBuffer) {
    // Row weights come from axisY and column weights from axisX, each pfWeight if set, else
    // pfWeightAlt; ResizeLinearTile has already refused a record that lacks either on one axis.
    const float* pfRowWeights = FloatWeightTable(pSpec->axisY);
    const float* pfColumnWeights = FloatWeightTable(pSpec->axisX);
    const SResizeTile tile =
        LayOutResizeTile(kernels, *pSpec, pSrc, nSrcStep, pDst, nDstStep, dstOffset, dst, nBorder, pBuffer);
    // The float rules take the whole tables and index them by the tile's offset plus the border
    // row or column.
    auto fnBorderRule = [&](bool bReflect) {
        (bReflect ? ResizeFloatBorderReflect : ResizeFloatBorderReplicate)(kernels, tile, pfRowWeights,
                                                                           pfColumnWeights);
    };
    auto fnInterior = [&](int32_t nTop, int32_t nLeft, int32_t nRows, int32_t nCols) {
        float *pfRowA, *pfRowB;
        PlaceRowBuffers(tile, nCols, &pfRowA, &pfRowB);
        // Float tables hold one weight per destination position, so both advance by the tile
        // offset plus the interior's top or left, without the factor 2 of the Q14 pair table.
        ResizeLinearInteriorFloat(kernels, tile.pSrc, TilePixel(tile, nTop, nLeft), tile.nSrcStep, tile.nDstStep, nCols,
                                  nRows, tile.pnRowIndex + nTop, tile.pnColumnOffset + nLeft,
                                  pfRowWeights + tile.nY + nTop, pfColumnWeights + tile.nX + nLeft, pfRowA, pfRowB);
    };
    CoverResizeTile(tile, nBorder, fnBorderRule, fnInterior);
    return IMG_OK;
}

} // namespace korlan
