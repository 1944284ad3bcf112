// The mirror entries. Argument checks and the choice of work are written once, here, and
// shared by the variants of every level; a level only brings its block routines.
#include "primitives/mirror.h"

#include "primitives/levels/level_kernels.h"
#include "primitives/mirror_internal.h"

namespace korlan {
namespace {

// Exchanges the two pixels byte by byte, so each pixel moves whole and keeps its channel order.
void SwapPixels(uint8_t* pA, uint8_t* pB, int32_t nPixelBytes) {
    for (int32_t i = 0; i < nPixelBytes; ++i) {
        const uint8_t b = pA[i];
        pA[i] = pB[i];
        pB[i] = b;
    }
}

// A single column: pixel of row r with that of row height - 1 - r.
void SwapColumnEnds(uint8_t* pImage, int64_t nStep, int32_t nHeight, int32_t nPixelBytes) {
    // With an odd height the middle row stays put: height 5 swaps rows 0 and 4, then 1 and 3, and
    // leaves row 2. r * nStep is an int64_t product because nStep is widened on the call.
    for (int32_t r = 0; r < nHeight / 2; ++r)
        SwapPixels(pImage + r * nStep, pImage + (nHeight - 1 - r) * nStep, nPixelBytes);
}

// A single row: pixel c with pixel width - 1 - c.
void ReverseSingleRow(uint8_t* pImage, int32_t nWidth, int32_t nPixelBytes) {
    // Width 5 swaps columns 0 and 4, then 1 and 3, and leaves column 2. Offsets are widened to
    // int64_t before multiplying by nPixelBytes.
    for (int32_t c = 0; c < nWidth / 2; ++c)
        SwapPixels(pImage + int64_t{c} * nPixelBytes, pImage + int64_t{nWidth - 1 - c} * nPixelBytes, nPixelBytes);
}

// Any failed check returns before a byte is written. After the checks, a single column or single
// row takes the scalar helpers, and larger images take the level's block routine.
ImageStatus MirrorInPlace(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis, int32_t nPixelBytes,
                          SwapRowPairsKernel* pfnSwapRowPairs, ReverseRowPixelsKernel* pfnReverseRowPixels) {
    if (pImage == nullptr) return IMG_ERR_NULL_PTR;
    if (size.nWidth <= 0 || size.nHeight <= 0) return IMG_ERR_SIZE;
    if (nAxis != IMG_AXIS_HORIZONTAL && nAxis != IMG_AXIS_VERTICAL && nAxis != IMG_AXIS_BOTH) return IMG_ERR_AXIS;

    const int32_t nWidth = size.nWidth;
    const int32_t nHeight = size.nHeight;
    switch (nAxis) {
        case IMG_AXIS_HORIZONTAL:
            // One row has no partner, so the image is already its own mirror.
            if (nHeight == 1) break;
            // A one-pixel-wide image is swapped pixel by pixel down the column instead of going to
            // the row-pair routine, which is given rows of nWidth * nPixelBytes bytes.
            if (nWidth == 1)
                SwapColumnEnds(pImage, nStep, nHeight, nPixelBytes);
            else
                pfnSwapRowPairs(pImage, nStep, nWidth * nPixelBytes, nHeight);
            break;
        case IMG_AXIS_VERTICAL:
            // Reversing a single column leaves every row as it was.
            if (nWidth == 1) break;
            if (nHeight == 1)
                ReverseSingleRow(pImage, nWidth, nPixelBytes);
            else
                pfnReverseRowPixels(pImage, nStep, nWidth, nHeight, 0);
            break;
        // IMG_AXIS_BOTH, the only other value left by the axis check. A one-wide image needs only
        // the column swap and a one-high image needs only the row reversal. A 1 by 1 image takes
        // the first branch, where nHeight / 2 is 0 and nothing moves.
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

// Each level's block routines.
struct SMirrorKernels {
    SwapRowPairsKernel* pfnSwapRowPairs;
    ReverseRowPixelsKernel* pfnReverseRowPixels3;
    ReverseRowPixelsKernel* pfnReverseRowPixels1;
};

// Indexed by the template's level. Level 5 pairs level 4's row-pair swap with its own reversal
// routines.
constexpr SMirrorKernels kaMirrorKernels[kCpuLevelCount] = {
    {level0::SwapRowPairs, level0::ReverseRowPixels3, level0::ReverseRowPixels1},
    {level1::SwapRowPairs, level1::ReverseRowPixels3, level1::ReverseRowPixels1},
    {level2::SwapRowPairs, level2::ReverseRowPixels3, level2::ReverseRowPixels1},
    {level3::SwapRowPairs, level3::ReverseRowPixels3, level3::ReverseRowPixels1},
    {level4::SwapRowPairs, level4::ReverseRowPixels3, level4::ReverseRowPixels1},
    // 32-byte moves already saturate memory; wider ones would gain nothing.
    {level4::SwapRowPairs, level5::ReverseRowPixels3, level5::ReverseRowPixels1},
};

// Fixes three-byte pixels and selects the three-byte reversal routine of the level.
template <int nLevel>
ImageStatus MirrorImageAt(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis) {
    const SMirrorKernels& kernels = kaMirrorKernels[nLevel];
    return MirrorInPlace(pImage, nStep, size, nAxis, 3, kernels.pfnSwapRowPairs, kernels.pfnReverseRowPixels3);
}

// Fixes one-byte pixels and selects the one-byte reversal routine of the level.
template <int nLevel>
ImageStatus MirrorGrayImageAt(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis) {
    const SMirrorKernels& kernels = kaMirrorKernels[nLevel];
    return MirrorInPlace(pImage, nStep, size, nAxis, 1, kernels.pfnSwapRowPairs, kernels.pfnReverseRowPixels1);
}

} // namespace

KORLAN_DISPATCH_TABLE(MirrorFn, g_apfnMirrorImageInPlace, MirrorImageAt);
KORLAN_DISPATCH_TABLE(MirrorFn, g_apfnMirrorGrayImageInPlace, MirrorGrayImageAt);

ImageStatus MirrorImageInPlace(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis) {
    return CallDispatched(g_apfnMirrorImageInPlace, pImage, nStep, size, nAxis);
}

ImageStatus MirrorGrayImageInPlace(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis) {
    return CallDispatched(g_apfnMirrorGrayImageInPlace, pImage, nStep, size, nAxis);
}

} // namespace korlan
