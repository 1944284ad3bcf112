/*
 * Sums the three channels of an 8-bit image through a per-level table. The exported call
 * dispatches to one level's variant, which checks the arguments and then runs that level's kernel.
 */
#include "primitives/sum_channels.h"

#include "primitives/sum_channels_internal.h"

namespace korlan {

namespace {

// Indexed by nLevel, so its order must match levels 0 to 5.
constexpr SumPixelsKernel* kapfnSumChannels3[kCpuLevelCount] = {level0::SumImageChannels3, level1::SumImageChannels3,
                                                                level2::SumImageChannels3, level3::SumImageChannels3,
                                                                level4::SumImageChannels3, level5::SumImageChannels3};

// One level's variant: the argument checks every level shares, then that level's kernel.
template <int nLevel>
ImageStatus SumImageChannelsAt(const uint8_t* pSrc, int32_t nStep, SImageSize roi, double* adSum) {
    if (!pSrc || !adSum) return IMG_ERR_NULL_PTR;
    // A null pointer is reported before a bad size; the kernels check nothing themselves.
    if (roi.nWidth <= 0 || roi.nHeight <= 0) return IMG_ERR_SIZE;
    kapfnSumChannels3[nLevel](pSrc, nStep, roi.nWidth, roi.nHeight, adSum);
    return IMG_OK;
}

} // namespace

KORLAN_DISPATCH_TABLE(SumImageChannelsFn, g_apfnSumImageChannels, SumImageChannelsAt);

ImageStatus SumImageChannels(const uint8_t* pSrc, int32_t nStep, SImageSize roi, double* adSum) {
    return CallDispatched(g_apfnSumImageChannels, pSrc, nStep, roi, adSum);
}

} // namespace korlan
