// In-place mirroring of 8-bit images about the horizontal centre line, the vertical centre
// line or both. Pixels move as wholes, so the channel order of a three-byte pixel is kept.
#pragma once

#include <cstdint>

#include "primitives/image_types.h"

namespace korlan {

enum : int32_t {
    IMG_AXIS_HORIZONTAL = 0, ///< rows exchange top for bottom
    IMG_AXIS_VERTICAL = 1,   ///< the pixel order of every row is reversed
    IMG_AXIS_BOTH = 2,       ///< a half turn
};

/// Mirrors an image of three-byte pixels in place. Row r starts at pImage + r * nStep (the
/// step may be negative); bytes between rows are left alone. Errors, tested in this order:
/// IMG_ERR_NULL_PTR, IMG_ERR_SIZE (width or height <= 0), IMG_ERR_AXIS; the image is then
/// untouched. Rows must not overlap.
ImageStatus MirrorImageInPlace(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis);

/// The same for one-byte pixels.
ImageStatus MirrorGrayImageInPlace(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis);

} // namespace korlan
