// The floating-point arithmetic path of the linear resize: the same 8-bit three-channel tile
// as the Q14 path, blended with single-precision weights from the record's float tables.
// Every level has its own copy (korlan::levelN). Levels 0 to 3 round each step of a blend
// separately; levels 4 and 5 fuse the product and the sum, so the two groups can differ by
// one in an output byte. Plain declarations only: the level units include this header.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "primitives/image_types.h"

namespace korlan {

struct SResizeSpec;

/// Resizes the tile from the float tables; the arguments are those of ResizeLinear after
/// its entry checks (nBorder mapped; offset and size as requested), with pSpec the record
/// itself (not the caller's buffer), which carries float tables on both axes.
typedef ImageStatus (*ResizeLinearTileFloatFn)(const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst,
                                               int32_t nDstStep, SImagePoint dstOffset, SImageSize dst,
                                               int32_t nBorder, const uint8_t* pBorderValue,
                                               const SResizeSpec* pSpec, uint8_t* pBuffer);

/// Indexed by level.
extern const ResizeLinearTileFloatFn g_apfnResizeLinearTileFloat[kCpuLevelCount];

/// The parameters of both border rules, which write the bands and strips of a tile: the
/// source at the tile's origin (x0, y0) with 3 * x0 and y0, the source size, the tile's
/// offset and clipped size, its tables, the whole weight tables and the four border counts.
#define KORLAN_FLOAT_BORDER_PARAMS                                                                          \
    const uint8_t* pSrc, uint8_t* pDst, ptrdiff_t nSrcStep, ptrdiff_t nDstStep, int32_t nX0Bytes,           \
        int32_t nY0, int32_t nSrcWidth, int32_t nSrcHeight, int32_t nX, int32_t nY, int32_t nCols,         \
        int32_t nRows, const int32_t* pnRowIndex, const int32_t* pnColumnOffset, const float* pfRowWeights, \
        const float* pfColumnWeights, int32_t nTop, int32_t nBottom, int32_t nLeft, int32_t nRight

#define KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(ns)                                                                \
    namespace ns {                                                                                           \
    /* a + (b - a) * w */                                                                                    \
    float BlendFloat(float a, float b, float w);                                                             \
    /* Nearest, ties to even; NaN and values beyond int32 give 0; clamped to 0..255. */                     \
    uint8_t RoundFloatU8(float v);                                                                           \
    /* 3 floats per column: the blend of the pixels at pnColumnOffset[k] and 3 bytes further. */            \
    void ResizeRowHorizontalFloat(const uint8_t* pSrcRow, int32_t nCols, const int32_t* pnColumnOffset,     \
                                  const float* pfColumnWeight, float* pfOut);                               \
    /* nValues bytes from two intermediate rows; fRowWeight weighs the lower one. */                        \
    void ResizeRowVerticalFloat(uint8_t* pDstRow, int32_t nValues, float fRowWeight, const float* pfUpper,  \
                                const float* pfLower);                                                       \
    void ResizeLinearInteriorFloat(const uint8_t* pSrc, uint8_t* pDst, ptrdiff_t nSrcStep, ptrdiff_t nDstStep, \
                                   int32_t nCols, int32_t nRows, const int32_t* pnRowIndex,                 \
                                   const int32_t* pnColumnOffset, const float* pfRowWeight,                 \
                                   const float* pfColumnWeight, float* pfRowA, float* pfRowB);              \
    void ResizeFloatBorderReplicate(KORLAN_FLOAT_BORDER_PARAMS);                                           \
    void ResizeFloatBorderReflect(KORLAN_FLOAT_BORDER_PARAMS);                                             \
    ImageStatus ResizeLinearTileFloat(const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst, int32_t nDstStep, \
                                      SImagePoint dstOffset, SImageSize dst, int32_t nBorder,               \
                                      const uint8_t* pBorderValue, const SResizeSpec* pSpec,                \
                                      uint8_t* pBuffer);                                                     \
    }

KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level0)
KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level1)
KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level2)
KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level3)
KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level4)
KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level5)

#undef KORLAN_DECLARE_RESIZE_FLOAT_LEVEL

} // namespace korlan
