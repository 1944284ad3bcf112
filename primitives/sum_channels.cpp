#include "primitives/sum_channels.h"

#include "primitives/sum_channels_internal.h"

namespace korlan {

namespace {

typedef void (*SumKernelFn)(const uint8_t*, int32_t, int32_t, int32_t, double*);

// One level's variant: the argument checks every level shares, then that level's kernel.
template <SumKernelFn pfnKernel>
ImageStatus SumImageChannelsAt(const uint8_t* pSrc, int32_t nStep, SImageSize roi, double* adSum) {
    if (!pSrc || !adSum) return IMG_ERR_NULL_PTR;
    if (roi.nWidth <= 0 || roi.nHeight <= 0) return IMG_ERR_SIZE;
    pfnKernel(pSrc, nStep, roi.nWidth, roi.nHeight, adSum);
    return IMG_OK;
}

} // namespace

const SumImageChannelsFn g_apfnSumImageChannels[kDispatchSlots] = {
    SDispatchInit<SumImageChannelsFn, g_apfnSumImageChannels>::Call,
    SumImageChannelsAt<level0::SumImageChannels3>,
    SumImageChannelsAt<level1::SumImageChannels3>,
    SumImageChannelsAt<level2::SumImageChannels3>,
    SumImageChannelsAt<level3::SumImageChannels3>,
    SumImageChannelsAt<level4::SumImageChannels3>,
    SumImageChannelsAt<level5::SumImageChannels3>,
    nullptr};

ImageStatus SumImageChannels(const uint8_t* pSrc, int32_t nStep, SImageSize roi, double* adSum) {
    return CallDispatched(g_apfnSumImageChannels, pSrc, nStep, roi, adSum);
}

} // namespace korlan
