// Reduction of a B,G,R frame to the engine's 8x8 picture, keeping the resize record and work
// buffer while frames keep their size.
#pragma once

#include <cstdint>

#include "primitives/image_types.h"
#include "signature/blob_layout.h"

namespace korlan {

constexpr int32_t kPictureStep = kPictureSide * 3;

/// The resize record and work buffer built for one source size (both NULL when none is held).
struct SFrameReducer {
    void* pSpec;
    void* pBuffer;
    SImageSize src;
};

/// Writes the 8x8 B,G,R picture of the frame (rows of kPictureStep bytes) into pPicture.
/// Rebuilds the record when the frame size changed. On failure releases what it holds and
/// returns false; pPicture is then unspecified.
bool ReduceFrameTo8x8(SFrameReducer* pReducer, const uint8_t* pBgr, int32_t nStride, SImageSize src, uint8_t* pPicture);

/// Releases the record and work buffer, if any.
void ReleaseFrameReducer(SFrameReducer* pReducer);

} // namespace korlan
