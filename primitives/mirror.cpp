// The mirror entries. Argument checks and the choice of work are written once, here, and
// shared by the variants of every level; a level only brings its block routines.
#include "primitives/mirror.h"

#include "primitives/mirror_internal.h"

namespace korlan {
namespace {

void SwapPixels(uint8_t* pA, uint8_t* pB, int32_t nPixelBytes) {
    for (int32_t i = 0; i < nPixelBytes; ++i) {
        const uint8_t b = pA[i];
        pA[i] = pB[i];
        pB[i] = b;
    }
}

// A single column: pixel of row r with that of row height - 1 - r.
void SwapColumnEnds(uint8_t* pImage, int64_t nStep, int32_t nHeight, int32_t nPixelBytes) {
    for (int32_t r = 0; r < nHeight / 2; ++r)
        SwapPixels(pImage + r * nStep, pImage + (nHeight - 1 - r) * nStep, nPixelBytes);
}

// A single row: pixel c with pixel width - 1 - c.
void ReverseSingleRow(uint8_t* pImage, int32_t nWidth, int32_t nPixelBytes) {
    for (int32_t c = 0; c < nWidth / 2; ++c)
        SwapPixels(pImage + int64_t{c} * nPixelBytes, pImage + int64_t{nWidth - 1 - c} * nPixelBytes,
                   nPixelBytes);
}

ImageStatus MirrorInPlace(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis,
                          int32_t nPixelBytes, SwapRowPairsFn pfnSwapRowPairs,
                          ReverseRowPixelsFn pfnReverseRowPixels) {
    if (pImage == nullptr) return IMG_ERR_NULL_PTR;
    if (size.nWidth <= 0 || size.nHeight <= 0) return IMG_ERR_SIZE;
    if (nAxis != IMG_AXIS_HORIZONTAL && nAxis != IMG_AXIS_VERTICAL && nAxis != IMG_AXIS_BOTH)
        return IMG_ERR_AXIS;

    const int32_t nWidth = size.nWidth;
    const int32_t nHeight = size.nHeight;
    switch (nAxis) {
    case IMG_AXIS_HORIZONTAL:
        if (nHeight == 1) break;
        if (nWidth == 1)
            SwapColumnEnds(pImage, nStep, nHeight, nPixelBytes);
        else
            pfnSwapRowPairs(pImage, nStep, nWidth * nPixelBytes, nHeight);
        break;
    case IMG_AXIS_VERTICAL:
        if (nWidth == 1) break;
        if (nHeight == 1)
            ReverseSingleRow(pImage, nWidth, nPixelBytes);
        else
            pfnReverseRowPixels(pImage, nStep, nWidth, nHeight, 0);
        break;
    default:
        if (nWidth == 1)
            SwapColumnEnds(pImage, nStep, nHeight, nPixelBytes);
        else if (nHeight == 1)
            ReverseSingleRow(pImage, nWidth, nPixelBytes);
        else
            pfnReverseRowPixels(pImage, nStep, nWidth, nHeight, 1);
        break;
    }
    return IMG_OK;
}

} // namespace

#define KORLAN_MIRROR_VARIANTS(ns, pfnSwapRowPairs)                                                 \
    namespace ns {                                                                                 \
    ImageStatus MirrorImageInPlace(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis) { \
        return MirrorInPlace(pImage, nStep, size, nAxis, 3, pfnSwapRowPairs, ns::ReverseRowPixels3); \
    }                                                                                              \
    ImageStatus MirrorGrayImageInPlace(uint8_t* pImage, int32_t nStep, SImageSize size,            \
                                       int32_t nAxis) {                                            \
        return MirrorInPlace(pImage, nStep, size, nAxis, 1, pfnSwapRowPairs, ns::ReverseRowPixels1); \
    }                                                                                              \
    }

KORLAN_MIRROR_VARIANTS(level0, level0::SwapRowPairs)
KORLAN_MIRROR_VARIANTS(level1, level1::SwapRowPairs)
KORLAN_MIRROR_VARIANTS(level2, level2::SwapRowPairs)
KORLAN_MIRROR_VARIANTS(level3, level3::SwapRowPairs)
KORLAN_MIRROR_VARIANTS(level4, level4::SwapRowPairs)
// 32-byte moves already saturate memory; wider ones would gain nothing.
KORLAN_MIRROR_VARIANTS(level5, level4::SwapRowPairs)

#undef KORLAN_MIRROR_VARIANTS

const MirrorFn g_apfnMirrorImageInPlace[kDispatchSlots] = {
    SDispatchInit<MirrorFn, g_apfnMirrorImageInPlace>::Call,
    level0::MirrorImageInPlace, level1::MirrorImageInPlace, level2::MirrorImageInPlace,
    level3::MirrorImageInPlace, level4::MirrorImageInPlace, level5::MirrorImageInPlace,
    nullptr};

const MirrorFn g_apfnMirrorGrayImageInPlace[kDispatchSlots] = {
    SDispatchInit<MirrorFn, g_apfnMirrorGrayImageInPlace>::Call,
    level0::MirrorGrayImageInPlace, level1::MirrorGrayImageInPlace, level2::MirrorGrayImageInPlace,
    level3::MirrorGrayImageInPlace, level4::MirrorGrayImageInPlace, level5::MirrorGrayImageInPlace,
    nullptr};

ImageStatus MirrorImageInPlace(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis) {
    return CallDispatched(g_apfnMirrorImageInPlace, pImage, nStep, size, nAxis);
}

ImageStatus MirrorGrayImageInPlace(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis) {
    return CallDispatched(g_apfnMirrorGrayImageInPlace, pImage, nStep, size, nAxis);
}

} // namespace korlan
