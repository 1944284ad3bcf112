// Call point of the floating-point weight path: the tile body of the caller's level.
#include "primitives/resize_float.h"

#include "primitives/resize_float_levels.h"

namespace korlan {

const ResizeLinearTileFloatFn g_apfnResizeLinearTileFloat[kCpuLevelCount] = {
    level0::ResizeLinearTileFloat, level1::ResizeLinearTileFloat, level2::ResizeLinearTileFloat,
    level3::ResizeLinearTileFloat, level4::ResizeLinearTileFloat, level5::ResizeLinearTileFloat,
};

ImageStatus ResizeLinearTileFloat(CpuLevel nLevel, const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst,
                                  int32_t nDstStep, SImagePoint dstOffset, SImageSize dst, int32_t nBorder,
                                  const uint8_t* pBorderValue, const SResizeSpec* pSpec, uint8_t* pBuffer) {
    return g_apfnResizeLinearTileFloat[nLevel](pSrc, nSrcStep, pDst, nDstStep, dstOffset, dst, nBorder,
                                               pBorderValue, pSpec, pBuffer);
}

} // namespace korlan
