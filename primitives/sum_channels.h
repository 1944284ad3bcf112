// Per-channel sums of 8-bit three-channel images.
#pragma once

#include <cstdint>

#include "primitives/image_types.h"

namespace korlan {

/// adSum[k] = the exact sum of byte k of every pixel of the roi.nWidth x roi.nHeight region
/// whose rows start at pSrc + r * nStep (nStep may be negative, zero or smaller than a row).
/// Writes adSum[0..2] only. IMG_ERR_NULL_PTR for a null pSrc or adSum, then IMG_ERR_SIZE for a
/// width or height of 0 or less; adSum is untouched on error.
ImageStatus SumImageChannels(const uint8_t* pSrc, int32_t nStep, SImageSize roi, double* adSum);

} // namespace korlan
