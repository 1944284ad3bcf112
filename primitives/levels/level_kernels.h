// The map of the per-level kernels: which kernels exist at which processor level, each
// signature written once. A unit levels/<concern>_l<N>.cpp is built with level N's flags and
// defines that concern's kernels of level N in korlan::levelN. Baseline code reaches them only
// through its primitive's table of kernels (g_aResizeKernels in resize_kernels.cpp, and the
// tables in sum_channels.cpp and mirror.cpp). Declarations only, and no C++ library header:
// the level units include this file.
#pragma once

#include <stdint.h>

namespace korlan {

struct SResizeAxis;

// Resize record and exact floors (resize_axis_l<N>.cpp).

/// Fills pAxis->pnIndex and psWeight (one weight per position, or pairs when bPairs is 1)
/// and the border counts nBelow and nAbove.
typedef void BuildResizeAxisKernel(SResizeAxis* pAxis, uint16_t* psWeight, int32_t nRadius, int32_t bPairs);
/// Exact floor in every rounding mode.
typedef double FloorDoubleKernel(double x);
typedef float FloorFloatKernel(float x);

// Q14 resize rows (resize_rows_l<N>.cpp).

/// One intermediate row: 3 int16 per destination column, 64 times the horizontal blend.
typedef void ResizeRowHorizontalKernel(const uint8_t* pSrcRow, uint32_t nCols, const int32_t* pnColumnOffset,
                                       const uint16_t* psColumnWeights, int16_t* psOut);
/// One destination row of nBytes bytes from two intermediate rows; nRowWeight weighs the lower.
typedef void ResizeRowVerticalKernel(uint8_t* pDstRow, uint32_t nBytes, uint16_t nRowWeight, const int16_t* psUpper,
                                     const int16_t* psLower);

// Floating-point resize (resize_float_l<N>.cpp). Levels 0 to 3 round each step of a blend;
// levels 4 and 5 fuse the product and the sum, so the two groups can differ by one in a byte.

/// a + (b - a) * w in single precision.
typedef float BlendFloatKernel(float a, float b, float w);
/// Nearest, ties to even; NaN and values beyond int32 give 0; clamped to 0..255.
typedef uint8_t RoundFloatU8Kernel(float v);
/// A strip value of the reflect rule: fUpper, the upper row's blend, blended by wy with the
/// lower row's taps (first, second) without forming the lower row's blend on its own.
typedef float ReflectStripFloatKernel(float fUpper, uint8_t nLowerFirst, uint8_t nLowerSecond, float wx, float wy);
/// 3 floats per column: the blend of the pixels at pnColumnOffset[k] and 3 bytes further.
typedef void ResizeRowHorizontalFloatKernel(const uint8_t* pSrcRow, int32_t nCols, const int32_t* pnColumnOffset,
                                            const float* pfColumnWeight, float* pfOut);
/// nValues bytes from two intermediate rows; fRowWeight weighs the lower one.
typedef void ResizeRowVerticalFloatKernel(uint8_t* pDstRow, int32_t nValues, float fRowWeight, const float* pfUpper,
                                          const float* pfLower);

// Channel sums (sum_channels_l<N>.cpp).

/// adSum[k] = the sum of byte k of every pixel of nWidth x nHeight pixels whose rows start at
/// pSrc + r * nStep; nWidth, nHeight >= 1. Checks nothing and reads exactly those pixels.
typedef void SumPixelsKernel(const uint8_t* pSrc, int32_t nStep, int32_t nWidth, int32_t nHeight, double* adSum);
/// Largest pixel count whose channel total fits a signed 32-bit integer:
/// 8,421,504 x 255 = 2,147,483,520 <= 2^31 - 1.
constexpr int32_t kMaxInt32SumPixels = 8421504;

// Mirror blocks (mirror_l<N>.cpp).

/// Exchanges the first nRowBytes bytes of row r with those of row nHeight - 1 - r for every
/// r < nHeight / 2. Needs nHeight >= 2 and nRowBytes >= 1.
typedef void SwapRowPairsKernel(uint8_t* pImage, int32_t nStep, int32_t nRowBytes, int32_t nHeight);
/// bHalfTurn 0: reverses the pixel order of every row. bHalfTurn 1: exchanges pixel c of row r
/// with pixel width - 1 - c of row height - 1 - r for r < height / 2, then reverses the middle
/// row of an odd height. Needs a width and a height of at least 2.
typedef void ReverseRowPixelsKernel(uint8_t* pImage, int32_t nStep, int32_t nWidth, int32_t nHeight, int32_t bHalfTurn);

// Which level has which.

#define KORLAN_KERNELS_OF_EVERY_LEVEL                        \
    BuildResizeAxisKernel BuildResizeAxis;                   \
    FloorDoubleKernel FloorDouble;                           \
    FloorFloatKernel FloorFloat;                             \
    ResizeRowHorizontalKernel ResizeRowHorizontal;           \
    ResizeRowVerticalKernel ResizeRowVertical;               \
    BlendFloatKernel BlendFloat;                             \
    RoundFloatU8Kernel RoundFloatU8;                         \
    ReflectStripFloatKernel ReflectStripFloat;               \
    ResizeRowHorizontalFloatKernel ResizeRowHorizontalFloat; \
    ResizeRowVerticalFloatKernel ResizeRowVerticalFloat;     \
    SumPixelsKernel SumImageChannels3;                       \
    ReverseRowPixelsKernel ReverseRowPixels3, ReverseRowPixels1;

// Levels 0 to 3 share one SSE2 family of sums, whose 1- and 4-byte kernels no entry uses.
// Level 5 swaps mirror rows with level 4's routine: 32-byte moves already saturate memory.
namespace level0 {
KORLAN_KERNELS_OF_EVERY_LEVEL
SumPixelsKernel SumGrayImage, SumImageChannels4, SumImageChannels4NoAlpha;
SwapRowPairsKernel SwapRowPairs;
} // namespace level0
namespace level1 {
KORLAN_KERNELS_OF_EVERY_LEVEL
SumPixelsKernel SumGrayImage, SumImageChannels4, SumImageChannels4NoAlpha;
SwapRowPairsKernel SwapRowPairs;
} // namespace level1
namespace level2 {
KORLAN_KERNELS_OF_EVERY_LEVEL
SumPixelsKernel SumGrayImage, SumImageChannels4, SumImageChannels4NoAlpha;
SwapRowPairsKernel SwapRowPairs;
} // namespace level2
namespace level3 {
KORLAN_KERNELS_OF_EVERY_LEVEL
SumPixelsKernel SumGrayImage, SumImageChannels4, SumImageChannels4NoAlpha;
SwapRowPairsKernel SwapRowPairs;
} // namespace level3
namespace level4 {
KORLAN_KERNELS_OF_EVERY_LEVEL
SwapRowPairsKernel SwapRowPairs;
} // namespace level4
namespace level5 {
KORLAN_KERNELS_OF_EVERY_LEVEL
} // namespace level5

#undef KORLAN_KERNELS_OF_EVERY_LEVEL

} // namespace korlan
