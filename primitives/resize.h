// Bilinear resize of 8-bit three-channel images in 14-bit fixed point.
//
// A resize goes through a record (SResizeSpec) prepared once for a pair of sizes: the size
// query tells how many bytes to give it, InitLinearResize fills it with the per-row and
// per-column source indices and Q14 weights, GetResizeBufferSize sizes the scratch buffer,
// and ResizeLinear computes a tile of the destination from those tables alone.
//
// This header is also included by the per-level units, so it holds plain declarations only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "primitives/image_types.h"

namespace korlan {

/// Marks an initialised record; the operations that read a record refuse any other value.
constexpr uint32_t RESIZE_SPEC_MAGIC = 0x4B617389u;
/// The record kind that InitLinearResize writes.
constexpr int32_t kResizeSpecKindLinear = 7;

/// Interpolation kinds of the size query (InitLinearResize builds only the linear kind).
enum : int32_t {
    IMG_INTERPOLATION_NEAREST = 1,
    IMG_INTERPOLATION_LINEAR = 2,
    IMG_INTERPOLATION_4TAP = 6,
    IMG_INTERPOLATION_SUPER = 8,
    IMG_INTERPOLATION_6TAP = 16,
};

/// Border kinds of ResizeLinear: a rule in the low four bits (4, unnamed, is taken as 1),
/// in-memory flags in bits 4 to 7.
enum : int32_t {
    IMG_BORDER_REPLICATE = 1,        ///< outside pixels repeat the nearest edge pixel
    IMG_BORDER_REFLECT = 3,          ///< outside pixels mirror about the edge pixel
    IMG_BORDER_IN_MEM_TOP = 0x10,    ///< rows above the source are readable
    IMG_BORDER_IN_MEM_BOTTOM = 0x20, ///< rows below the source are readable
    IMG_BORDER_IN_MEM_LEFT = 0x40,   ///< columns left of the source are readable
    IMG_BORDER_IN_MEM_RIGHT = 0x80,  ///< columns right of the source are readable
    IMG_BORDER_IN_MEM = 0xF0,        ///< all four sides readable: no border rule runs
};

/// One axis of a resize record: source indices and weights per destination position.
struct SResizeAxis {
    int32_t nSrcSize;
    int32_t nDstSize;
    int32_t nSrcReduced; ///< nSrcSize / gcd(nSrcSize, nDstSize)
    int32_t nDstReduced; ///< nDstSize / the same gcd
    int32_t* pnIndex;    ///< per position: floor of the source coordinate, -1 .. nSrcSize - 1
    float* pfWeight;     ///< floating-point weights; null in every record InitLinearResize builds
    float* pfWeightAlt;  ///< read when pfWeight is null
    uint16_t* psWeight;  ///< Q14: one weight per row (axisY), a pair per column (axisX)
    void* pReserved;
    int32_t nBelow; ///< leading positions whose coordinate is below 0 (index -1)
    int32_t nAbove; ///< trailing positions whose coordinate is nSrcSize - 1 or more
};

/// The record header; the four tables follow it directly. It points into itself, so a built
/// record must not be copied or moved.
struct SResizeSpec {
    uint32_t nMagic;
    int32_t nKind;
    int32_t nInterpolation;
    int32_t nRadiusX;
    int32_t nRadiusY;
    int32_t bAntialias;
    int32_t anReserved[4];
    SResizeAxis axisY;
    SResizeAxis axisX;
    int32_t bIntegerWeights; ///< 1: Q14 tables; otherwise the floating-point tables
    int64_t nSrcWidth64;
    int64_t nSrcHeight64;
    int64_t nDstWidth64;
    int64_t nDstHeight64;
    int32_t nReserved2;
};

static_assert(sizeof(SResizeAxis) == 64, "SResizeAxis layout");
static_assert(offsetof(SResizeAxis, pnIndex) == 16 && offsetof(SResizeAxis, psWeight) == 40 &&
                  offsetof(SResizeAxis, nBelow) == 56 && offsetof(SResizeAxis, nAbove) == 60,
              "SResizeAxis layout");
static_assert(offsetof(SResizeSpec, anReserved) == 24 && offsetof(SResizeSpec, axisY) == 40 &&
                  offsetof(SResizeSpec, axisX) == 104 && offsetof(SResizeSpec, bIntegerWeights) == 168 &&
                  offsetof(SResizeSpec, nSrcWidth64) == 176 && offsetof(SResizeSpec, nReserved2) == 208 &&
                  sizeof(SResizeSpec) == 216,
              "SResizeSpec layout");

/// Bytes for a record (*pcbSpec) and for an initialisation buffer (*pcbInitBuffer).
ImageStatus GetResizeSpecSize(SImageSize src, SImageSize dst, int32_t nInterpolation, int32_t bAntialias,
                              int32_t* pcbSpec, int32_t* pcbInitBuffer);

/// Builds a linear record without antialiasing at the first 64-byte boundary of pSpec.
ImageStatus InitLinearResize(SImageSize src, SImageSize dst, SResizeSpec* pSpec);

/// Bytes of work buffer that ResizeLinear needs for a tile of size dst.
ImageStatus GetResizeBufferSize(const SResizeSpec* pSpec, SImageSize dst, int32_t nChannels, int32_t* pcbBuffer);

/// Resizes an 8-bit three-channel image into the tile of the destination at dstOffset.
/// pSrc addresses the tile's source origin; pBorderValue is never read.
ImageStatus ResizeLinear(const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst, int32_t nDstStep, SImagePoint dstOffset,
                         SImageSize dst, int32_t nBorder, const uint8_t* pBorderValue, const SResizeSpec* pSpec,
                         uint8_t* pBuffer);

} // namespace korlan
