#include "signature/frame_reduction.h"

#include "primitives/aligned_alloc.h"
#include "primitives/resize.h"

namespace korlan {

namespace {

constexpr SImageSize kPictureSize = {kPictureSide, kPictureSide};

// The record depends only on the two sizes, so one built for an earlier frame of the same
// size reduces this frame to the same picture.
bool BuildRecord(SFrameReducer* pReducer, SImageSize src) {
    int32_t cbSpec = 0;
    int32_t cbInitBuffer = 0;
    if (GetResizeSpecSize(src, kPictureSize, IMG_INTERPOLATION_LINEAR, 0, &cbSpec, &cbInitBuffer) != IMG_OK)
        return false;
    // A NULL block makes the next primitive fail, which refuses the frame.
    pReducer->pSpec = AllocAligned(cbSpec);
    auto* pSpec = static_cast<SResizeSpec*>(pReducer->pSpec);
    if (InitLinearResize(src, kPictureSize, pSpec) != IMG_OK) return false;
    int32_t cbBuffer = 0;
    if (GetResizeBufferSize(pSpec, kPictureSize, 3, &cbBuffer) != IMG_OK) return false;
    pReducer->pBuffer = AllocAligned(cbBuffer);
    pReducer->src = src;
    return true;
}

} // namespace

bool ReduceFrameTo8x8(SFrameReducer* pReducer, const uint8_t* pBgr, int32_t nStride, SImageSize src,
                      uint8_t* pPicture) {
    const bool bSameSize =
        pReducer->pSpec != nullptr && pReducer->src.nWidth == src.nWidth && pReducer->src.nHeight == src.nHeight;
    if (!bSameSize) {
        ReleaseFrameReducer(pReducer);
        if (!BuildRecord(pReducer, src)) {
            ReleaseFrameReducer(pReducer);
            return false;
        }
    }
    const ImageStatus status = ResizeLinear(
        pBgr, nStride, pPicture, kPictureStep, SImagePoint{0, 0}, kPictureSize, IMG_BORDER_REPLICATE, nullptr,
        static_cast<const SResizeSpec*>(pReducer->pSpec), static_cast<uint8_t*>(pReducer->pBuffer));
    if (status != IMG_OK) {
        ReleaseFrameReducer(pReducer);
        return false;
    }
    return true;
}

void ReleaseFrameReducer(SFrameReducer* pReducer) {
    FreeAligned(pReducer->pBuffer);
    FreeAligned(pReducer->pSpec);
    pReducer->pBuffer = nullptr;
    pReducer->pSpec = nullptr;
    pReducer->src = SImageSize{0, 0};
}

} // namespace korlan
