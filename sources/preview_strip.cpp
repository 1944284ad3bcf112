/*
 * Builds the preview strip and places thumbnails in it: ComputeThumbnailLayout sizes and centres a
 * frame inside one cell, MakePreviewStrip draws the black strip with its separator bars, and
 * CopyImageInto copies 3-byte pixels row by row.
 */
#include "sources/preview_strip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korlan {

SThumbnailLayout ComputeThumbnailLayout(int32_t nWidth, int32_t nHeight) {
    SThumbnailLayout layout;
    if (nWidth <= 0 || nHeight <= 0) {
        return layout;
    }
    const double dWidth = nWidth;
    const double dHeight = nHeight;
    // Narrower than 4:3 fills the cell's height, anything else its width.
    if (dWidth / dHeight < 1.3333333333333333) {
        layout.nHeight = kStripHeight;
        // Example 720 x 1280: width round(126.5625) = 127, and the offset on X is (300 - 127) / 2
        // = 86.
        layout.nWidth = static_cast<int32_t>(std::round(dWidth * 225.0 / dHeight));
    } else {
        layout.nWidth = kStripCellWidth;
        // Example 1920 x 1080: height round(168.75) = 169, offset on Y 28; 640 x 480 is exactly
        // 4:3, so it lands here at 300 x 225.
        layout.nHeight = static_cast<int32_t>(std::round(dHeight * 300.0 / dWidth));
    }
    layout.nOffsetX = (kStripCellWidth - layout.nWidth) / 2;
    layout.nOffsetY = (kStripHeight - layout.nHeight) / 2;
    return layout;
}

void MakePreviewStrip(SRgbImage& strip) {
    strip.Allocate(kStripWidth, kStripHeight);
    SRgbImage bar;
    bar.Allocate(kStripBarWidth, kStripHeight);
    std::fill(bar.m_Pixels.begin(), bar.m_Pixels.end(), static_cast<uint8_t>(255));
    for (int32_t i = 1; i < kStripThumbnails; ++i) {
        // Bars start at x 300, 603, 906 and 1209, each ending just before the next cell; 5 x 300 +
        // 4 x 3 = 1512.
        CopyImageInto(strip, bar, i * kStripCellPitch - kStripBarWidth, 0);
    }
}

void CopyImageInto(SRgbImage& dst, const SRgbImage& src, int32_t nX, int32_t nY) {
    const int32_t nColumns = std::min(src.m_nWidth, dst.m_nWidth - nX);
    const int32_t nRows = std::min(src.m_nHeight, dst.m_nHeight - nY);
    if (nColumns <= 0 || nRows <= 0 || nX < 0 || nY < 0 || src.m_Pixels.empty()) {
        return;
    }
    for (int32_t i = 0; i < nRows; ++i) {
        std::memcpy(dst.m_Pixels.data() + static_cast<int64_t>(nY + i) * dst.m_nStride + static_cast<int64_t>(nX) * 3,
                    src.m_Pixels.data() + static_cast<int64_t>(i) * src.m_nStride, static_cast<size_t>(nColumns) * 3);
    }
}

} // namespace korlan
