// The per-level members of the resize: record building, exact floors, the two Q14 row
// kernels and the arithmetic and row kernels of the floating-point path. Each level unit defines them in its own namespace (korlan::levelN); the baseline
// drivers reach them through the table g_aResizeKernels. Plain declarations only, because
// the level units include this header.
#pragma once

#include <stdint.h>

#include "primitives/resize.h"

namespace korlan {

/// Fills pAxis->pnIndex and psWeight (one weight per position, or pairs when bPairs is 1)
/// and the border counts nBelow and nAbove.
typedef void (*BuildResizeAxisFn)(SResizeAxis* pAxis, uint16_t* psWeight, int32_t nRadius, int32_t bPairs);
/// Exact floor in every rounding mode.
typedef double (*FloorDoubleFn)(double x);
typedef float (*FloorFloatFn)(float x);
/// One intermediate row: 3 int16 per destination column, 64 times the horizontal blend.
typedef void (*ResizeRowHorizontalFn)(const uint8_t* pSrcRow, uint32_t nCols, const int32_t* pnColumnOffset,
                                      const uint16_t* psColumnWeights, int16_t* psOut);
/// One destination row of nBytes bytes from two intermediate rows; fy weighs the lower one.
typedef void (*ResizeRowVerticalFn)(uint8_t* pDstRow, uint32_t nBytes, uint16_t nRowWeight,
                                    const int16_t* psUpper, const int16_t* psLower);
/// a + (b - a) * w in single precision: levels 0 to 3 round the product and the sum each,
/// levels 4 and 5 fuse them.
typedef float (*BlendFloatFn)(float a, float b, float w);
/// Nearest, ties to even; NaN and values beyond int32 give 0; clamped to 0..255.
typedef uint8_t (*RoundFloatU8Fn)(float v);
/// A strip value of the float reflect rule: fUpper, the upper row's blend, blended by wy with
/// the lower row's taps (first, second) without forming the lower row's blend on its own.
typedef float (*ReflectStripFloatFn)(float fUpper, uint8_t nLowerFirst, uint8_t nLowerSecond, float wx, float wy);
/// 3 floats per column: the blend of the pixels at pnColumnOffset[k] and 3 bytes further.
typedef void (*ResizeRowHorizontalFloatFn)(const uint8_t* pSrcRow, int32_t nCols, const int32_t* pnColumnOffset,
                                           const float* pfColumnWeight, float* pfOut);
/// nValues bytes from two intermediate rows; fRowWeight weighs the lower one.
typedef void (*ResizeRowVerticalFloatFn)(uint8_t* pDstRow, int32_t nValues, float fRowWeight, const float* pfUpper,
                                         const float* pfLower);

/// What the shared drivers need from one level.
struct SResizeKernels {
    BuildResizeAxisFn pfnBuildResizeAxis;
    FloorDoubleFn pfnFloorDouble;
    FloorFloatFn pfnFloorFloat;
    ResizeRowHorizontalFn pfnRowHorizontal;
    ResizeRowVerticalFn pfnRowVertical;
    BlendFloatFn pfnBlendFloat;
    RoundFloatU8Fn pfnRoundFloatU8;
    ReflectStripFloatFn pfnReflectStripFloat;
    ResizeRowHorizontalFloatFn pfnRowHorizontalFloat;
    ResizeRowVerticalFloatFn pfnRowVerticalFloat;
};

/// Indexed by level.
extern const SResizeKernels g_aResizeKernels[kCpuLevelCount];

#define KORLAN_DECLARE_RESIZE_LEVEL(ns)                                                             \
    namespace ns {                                                                                  \
    void BuildResizeAxis(SResizeAxis* pAxis, uint16_t* psWeight, int32_t nRadius, int32_t bPairs); \
    double FloorDouble(double x);                                                                   \
    float FloorFloat(float x);                                                                      \
    void ResizeRowHorizontal(const uint8_t* pSrcRow, uint32_t nCols, const int32_t* pnColumnOffset, \
                             const uint16_t* psColumnWeights, int16_t* psOut);                      \
    void ResizeRowVertical(uint8_t* pDstRow, uint32_t nBytes, uint16_t nRowWeight,                  \
                           const int16_t* psUpper, const int16_t* psLower);                        \
    }

KORLAN_DECLARE_RESIZE_LEVEL(level0)
KORLAN_DECLARE_RESIZE_LEVEL(level1)
KORLAN_DECLARE_RESIZE_LEVEL(level2)
KORLAN_DECLARE_RESIZE_LEVEL(level3)
KORLAN_DECLARE_RESIZE_LEVEL(level4)
KORLAN_DECLARE_RESIZE_LEVEL(level5)

#undef KORLAN_DECLARE_RESIZE_LEVEL

} // namespace korlan
