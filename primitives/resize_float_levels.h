// The per-level arithmetic and row kernels of the floating-point resize path. Every level has
// its own copy (korlan::levelN). Levels 0 to 3 round each step of a blend separately; levels
// 4 and 5 fuse the product and the sum, so the two groups can differ by one in an output byte.
// Plain declarations only: the level units include this header.
#pragma once

#include <stdint.h>

namespace korlan {

#define KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(ns)                                                                \
    namespace ns {                                                                                           \
    float BlendFloat(float a, float b, float w);                                                             \
    uint8_t RoundFloatU8(float v);                                                                           \
    float ReflectStripFloat(float fUpper, uint8_t nLowerFirst, uint8_t nLowerSecond, float wx, float wy);  \
    void ResizeRowHorizontalFloat(const uint8_t* pSrcRow, int32_t nCols, const int32_t* pnColumnOffset,     \
                                  const float* pfColumnWeight, float* pfOut);                               \
    void ResizeRowVerticalFloat(uint8_t* pDstRow, int32_t nValues, float fRowWeight, const float* pfUpper,  \
                                const float* pfLower);                                                       \
    }

KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level0)
KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level1)
KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level2)
KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level3)
KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level4)
KORLAN_DECLARE_RESIZE_FLOAT_LEVEL(level5)

#undef KORLAN_DECLARE_RESIZE_FLOAT_LEVEL

} // namespace korlan
