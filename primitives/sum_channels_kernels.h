// The channel-sum kernels of each processor level. Plain declarations only: the level units
// include this header, so it must pull in no C++ standard library code.
//
// Every kernel takes (pSrc, nStep, nWidth, nHeight, adSum) with nWidth, nHeight >= 1, checks
// nothing, and reads exactly the nWidth pixels of each of the nHeight rows.
#pragma once

#include <stdint.h>

#define KORLAN_DECLARE_SUM_KERNEL(name) \
    void name(const uint8_t* pSrc, int32_t nStep, int32_t nWidth, int32_t nHeight, double* adSum)

// Levels 0 to 3 share one SSE2 kernel family; the 1- and 4-byte kernels have no entry.
#define KORLAN_DECLARE_SSE2_SUM_KERNELS               \
    KORLAN_DECLARE_SUM_KERNEL(SumImageChannels3);     \
    KORLAN_DECLARE_SUM_KERNEL(SumGrayImage);          \
    KORLAN_DECLARE_SUM_KERNEL(SumImageChannels4);     \
    KORLAN_DECLARE_SUM_KERNEL(SumImageChannels4NoAlpha)

namespace korlan {
namespace level0 { KORLAN_DECLARE_SSE2_SUM_KERNELS; }
namespace level1 { KORLAN_DECLARE_SSE2_SUM_KERNELS; }
namespace level2 { KORLAN_DECLARE_SSE2_SUM_KERNELS; }
namespace level3 { KORLAN_DECLARE_SSE2_SUM_KERNELS; }
namespace level4 { KORLAN_DECLARE_SUM_KERNEL(SumImageChannels3); }
namespace level5 { KORLAN_DECLARE_SUM_KERNEL(SumImageChannels3); }
} // namespace korlan

#undef KORLAN_DECLARE_SSE2_SUM_KERNELS
#undef KORLAN_DECLARE_SUM_KERNEL

namespace korlan {
/// Largest pixel count whose channel total fits a signed 32-bit integer:
/// 8,421,504 x 255 = 2,147,483,520 <= 2^31 - 1.
constexpr int32_t kMaxInt32SumPixels = 8421504;
} // namespace korlan
