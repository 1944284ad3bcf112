// Which source pixels the border rules read, for both arithmetic paths: the Q14 rules
// (resize_border.cpp) and the floating-point ones (resize_float_border.cpp) read the same
// pixels with the weights of the same positions and differ only in the blend. Replicate
// repeats the edge pixel; reflect mirrors about it without repeating it (column -1 reads
// column 1, row H reads row H - 2).
#pragma once

#include <stdint.h>

#include "primitives/resize_internal.h"

namespace korlan {

enum class EBorderRegion { Top, Left, Right, Bottom };

inline bool IsBand(EBorderRegion region) { return region == EBorderRegion::Top || region == EBorderRegion::Bottom; }

/// Byte offsets, within a source row, of a pixel's two horizontal taps.
struct SBorderTaps {
    int32_t nFirst;
    int32_t nSecond;
};

/// Column 0 of source row y; the tile's pSrc addresses source pixel (ox, oy).
inline const uint8_t* BorderSourceRow(const SResizeTile& t, int32_t y) {
    return t.pSrc + (intptr_t)(y - t.nOriginRow) * t.nSrcStep - t.nOriginOffset;
}

inline int32_t LastColumnByte(const SResizeTile& t) { return 3 * (t.nSrcWidth - 1); }

/// Tile row j's upper source row.
inline int32_t BorderUpperRow(const SResizeTile& t, int32_t j) { return t.pnRowIndex[j] + t.nOriginRow; }

/// The taps of a strip column, and of a band column whose taps fall off the source.
inline SBorderTaps LeftEdgeTaps(bool bReflect) { return bReflect ? SBorderTaps{3, 0} : SBorderTaps{0, 0}; }
inline SBorderTaps RightEdgeTaps(const SResizeTile& t, bool bReflect) {
    const int32_t nLast = LastColumnByte(t);
    return bReflect ? SBorderTaps{nLast, nLast - 3} : SBorderTaps{nLast, nLast};
}

/// A band column has an edge case only when the tile has border columns on that side, that
/// is when that side is not declared readable.
inline SBorderTaps BandTaps(const SResizeTile& t, int32_t k, bool bReflect) {
    const int32_t nLeftTap = t.pnColumnOffset[k] + t.nOriginOffset;
    if (nLeftTap < 0 && t.nLeft > 0) return LeftEdgeTaps(bReflect);
    if (nLeftTap >= LastColumnByte(t) && t.nRight > 0) return RightEdgeTaps(t, bReflect);
    return SBorderTaps{nLeftTap, nLeftTap + 3};
}

/// Visits the top band, the left strip, the right strip and the bottom band, in this order.
template <typename Fn>
void ForEachBorderPixel(const SResizeTile& t, Fn fnPixel) {
    const int32_t nStripEnd = t.nHeight - t.nBottom;
    for (int32_t j = 0; j < t.nTop; ++j)
        for (int32_t k = 0; k < t.nWidth; ++k) fnPixel(j, k, EBorderRegion::Top);
    for (int32_t j = t.nTop; j < nStripEnd; ++j)
        for (int32_t k = 0; k < t.nLeft; ++k) fnPixel(j, k, EBorderRegion::Left);
    for (int32_t j = t.nTop; j < nStripEnd; ++j)
        for (int32_t k = t.nWidth - t.nRight; k < t.nWidth; ++k) fnPixel(j, k, EBorderRegion::Right);
    for (int32_t j = nStripEnd; j < t.nHeight; ++j)
        for (int32_t k = 0; k < t.nWidth; ++k) fnPixel(j, k, EBorderRegion::Bottom);
}

/// The two source pixels of a replicate pixel's one blend: along the edge row for the bands
/// (by column k's weight), down the edge column for the strips (by row j's weight).
struct SReplicatePair {
    const uint8_t* pFirst;
    const uint8_t* pSecond;
};

inline SReplicatePair ReplicatePair(const SResizeTile& t, int32_t j, int32_t k, EBorderRegion region) {
    if (IsBand(region)) {
        const uint8_t* pRow = BorderSourceRow(t, region == EBorderRegion::Top ? 0 : t.nSrcHeight - 1);
        const SBorderTaps taps = BandTaps(t, k, false);
        return {pRow + taps.nFirst, pRow + taps.nSecond};
    }
    const int32_t nColumn = region == EBorderRegion::Left ? 0 : LastColumnByte(t);
    const int32_t y = BorderUpperRow(t, j);
    return {BorderSourceRow(t, y) + nColumn, BorderSourceRow(t, y + 1) + nColumn};
}

/// The reflect rule's two source rows, each blended along its taps by column k's weight, the
/// results then by row j's weight.
struct SReflectRows {
    const uint8_t* pUpper;
    const uint8_t* pLower;
    SBorderTaps taps;
};

inline SReflectRows ReflectRows(const SResizeTile& t, int32_t j, int32_t k, EBorderRegion region) {
    switch (region) {
        case EBorderRegion::Top: // the upper tap is row -1, read as row 1
            return {BorderSourceRow(t, 1), BorderSourceRow(t, 0), BandTaps(t, k, true)};
        case EBorderRegion::Bottom: // the lower tap is row H, read as row H - 2
            return {BorderSourceRow(t, t.nSrcHeight - 1), BorderSourceRow(t, t.nSrcHeight - 2), BandTaps(t, k, true)};
        default: {
            const int32_t y = BorderUpperRow(t, j);
            const SBorderTaps taps = region == EBorderRegion::Left ? LeftEdgeTaps(true) : RightEdgeTaps(t, true);
            return {BorderSourceRow(t, y), BorderSourceRow(t, y + 1), taps};
        }
    }
}

} // namespace korlan
