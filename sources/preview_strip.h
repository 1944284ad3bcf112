// The preview strip of the FFmpeg front end: five 300 x 225 cells, 3-pixel white bars between
// them, one thumbnail centred in each cell.
#pragma once

#include <cstdint>

#include "sources/rgb_image.h"

namespace korlan {

constexpr int32_t kStripWidth = 1512;
constexpr int32_t kStripHeight = 225;
constexpr int32_t kStripCellWidth = 300;
constexpr int32_t kStripBarWidth = 3;
constexpr int32_t kStripCellPitch = kStripCellWidth + kStripBarWidth;
constexpr int32_t kStripThumbnails = 5;

/// Size of a thumbnail and its place inside a strip cell.
struct SThumbnailLayout {
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nOffsetX = 0;
    int32_t nOffsetY = 0;
};

/// Fits a frame of nWidth x nHeight into a cell, keeping its shape (pixels taken as square).
/// A frame without pixels gives a 0 x 0 thumbnail, so that none is drawn.
SThumbnailLayout ComputeThumbnailLayout(int32_t nWidth, int32_t nHeight);

/// Makes the black strip with its four white bars.
void MakePreviewStrip(SRgbImage& strip);

/// Copies src into dst with its top-left pixel at (nX, nY), clipped at dst's right and bottom
/// edges; copies nothing when the clipped size is empty or nX or nY is negative.
void CopyImageInto(SRgbImage& dst, const SRgbImage& src, int32_t nX, int32_t nY);

} // namespace korlan
