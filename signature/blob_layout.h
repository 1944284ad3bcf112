// The signature blob: for a window of nSeconds, seven planes one after the other with no
// header or gap. Six picture planes hold one 8x8 picture (64 cells, row by row) per second;
// the last holds one frame count per second. Cells are little-endian int32.
#pragma once

#include <cstdint>

namespace korlan {

constexpr int32_t kPictureSide = 8;
/// Cells of one second in a picture plane.
constexpr int32_t kCellsPerPicture = kPictureSide * kPictureSide;

/// The planes in blob order.
enum EBlobPlane : int32_t {
    kPlaneNormR,
    kPlaneNormG,
    kPlaneNormB,
    kPlaneMeanR,
    kPlaneMeanG,
    kPlaneMeanB,
    kPlaneCount, // frame counts, one cell per second
};
constexpr int32_t kPicturePlanes = kPlaneCount;

/// Cells of one second across the whole blob: six pictures and a count.
constexpr int32_t kCellsPerSecond = kPicturePlanes * kCellsPerPicture + 1;
constexpr int32_t kSignatureBytesPerSecond = kCellsPerSecond * int32_t(sizeof(int32_t));
static_assert(kSignatureBytesPerSecond == 1540, "the blob stores 1540 bytes per second");

/// Largest window, in seconds, whose blob size (seconds x 1540 bytes) fits a 32-bit size.
constexpr int32_t kMaxSignatureSeconds = 1394469;
static_assert(int64_t(kMaxSignatureSeconds) * kSignatureBytesPerSecond <= INT32_MAX &&
                  int64_t(kMaxSignatureSeconds + 1) * kSignatureBytesPerSecond > INT32_MAX,
              "the largest window whose blob size fits int32");

/// The first cell of a plane in a blob of nSeconds. Every plane before the count plane holds
/// 64 cells a second, so a plane starts at 64 x nSeconds times its index.
template <typename TCell>
constexpr TCell* PlaneAddress(TCell* pBlob, EBlobPlane plane, int64_t nSeconds) {
    return pBlob + int64_t(plane) * kCellsPerPicture * nSeconds;
}

} // namespace korlan
