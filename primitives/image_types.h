// Value types and status codes shared by every image primitive.
#pragma once

#include <cstdint>

namespace korlan {

/// Result of every primitive but AllocAligned/FreeAligned: 0 success, < 0 error (outputs
/// untouched), > 0 warning (the operation finished, possibly with less than was asked).
typedef int32_t ImageStatus;

enum : ImageStatus {
    IMG_OK = 0,                     ///< success
    IMG_WRN_NOTHING_DONE = 1,       ///< a dimension is zero; nothing was done
    IMG_WRN_CPU_BELOW_MINIMUM = 36, ///< level choice: no SSE2 or better; level 0 all the same
    IMG_WRN_NO_ANTIALIAS = 46,      ///< antialiasing requested for a kind that has none
    IMG_WRN_CLIPPED = 48,           ///< destination larger than the prepared one; clipped
    IMG_WRN_FEATURE_MISSING = 49,   ///< level choice: a requested feature is absent
    IMG_WRN_FEATURE_UNDEFINED = 50, ///< level choice: the request names undefined bits
    IMG_WRN_LEVEL_INCOMPLETE = 51,  ///< level choice: the level needs features the mask lacks
    IMG_ERR_SIZE = -6,              ///< bad size
    IMG_ERR_NULL_PTR = -8,          ///< a pointer argument is null
    IMG_ERR_OFFSET = -11,           ///< destination offset out of range
    IMG_ERR_BAD_SPEC = -13,         ///< resize record magic or interpolation mismatch
    IMG_ERR_MODE = -14,             ///< unsupported mode
    IMG_ERR_AXIS = -22,             ///< mirror axis not 0, 1 or 2
    IMG_ERR_INTERPOLATION = -23,    ///< unsupported interpolation kind
    IMG_ERR_CHANNELS = -53,         ///< channel count not 1, 3 or 4
    IMG_ERR_BORDER = -225,          ///< bad border kind
    IMG_ERR_OVERFLOW = -232,        ///< a size beyond the 32-bit range
};

/// {width, height} in pixels, passed by value.
struct SImageSize {
    int32_t nWidth;
    int32_t nHeight;
};

/// {column, row}, passed by value.
struct SImagePoint {
    int32_t nX;
    int32_t nY;
};

/// Processor level 0 (SSE2) to 5 (AVX-512).
typedef int32_t CpuLevel;
constexpr int kCpuLevelCount = 6;

} // namespace korlan
