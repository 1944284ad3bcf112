// The border rules of the resize: scalar code for the ring of destination pixels whose
// source taps fall outside the source image. Replicate repeats the edge pixel; reflect
// mirrors about it without repeating it (column -1 reads column 1, row H reads row H - 2).
#include "primitives/resize_internal.h"

namespace korlan {
namespace {

enum class ERegion { Top, Left, Right, Bottom };

// Byte offsets, within a source row, of the two horizontal taps.
struct STaps {
    int32_t nFirst;
    int32_t nSecond;
};

// Column 0 of source row y; pSrc addresses source pixel (ox, oy).
const uint8_t* SourceRow(const SResizeBorderArgs& a, int32_t y) {
    return a.pSrc + (intptr_t)(y - a.nOriginRow) * a.nSrcStep - a.nOriginOffset;
}

int32_t LastColumnByte(const SResizeBorderArgs& a) { return 3 * (a.nSrcWidth - 1); }

// The taps of a strip column, and of a band column whose taps fall off the source.
STaps LeftEdgeTaps(bool bReflect) { return bReflect ? STaps{3, 0} : STaps{0, 0}; }
STaps RightEdgeTaps(const SResizeBorderArgs& a, bool bReflect) {
    const int32_t nLast = LastColumnByte(a);
    return bReflect ? STaps{nLast, nLast - 3} : STaps{nLast, nLast};
}

// A band column has an edge case only when the tile has border columns on that side, that
// is when that side is not declared readable.
STaps BandTaps(const SResizeBorderArgs& a, int32_t k, bool bReflect) {
    const int32_t nLeftTap = a.pnColumnOffset[k] + a.nOriginOffset;
    if (nLeftTap < 0 && a.nLeft > 0) return LeftEdgeTaps(bReflect);
    if (nLeftTap >= LastColumnByte(a) && a.nRight > 0) return RightEdgeTaps(a, bReflect);
    return STaps{nLeftTap, nLeftTap + 3};
}

uint32_t BlendAlongRow(const uint8_t* pRow, STaps taps, const uint16_t* psPair, int c) {
    return RoundQ14(psPair[0] * uint32_t{pRow[taps.nFirst + c]} + psPair[1] * uint32_t{pRow[taps.nSecond + c]});
}

uint32_t BlendAlongColumn(uint32_t nUpper, uint32_t nLower, uint32_t b) {
    return RoundQ14((kQ14One - b) * nUpper + b * nLower);
}

// Visits the top band, the left and right strips and the bottom band, in this order.
template <typename Fn>
void ForEachBorderPixel(const SResizeBorderArgs& a, Fn fnPixel) {
    for (int32_t j = 0; j < a.nTop; ++j)
        for (int32_t k = 0; k < a.nWidth; ++k) fnPixel(j, k, ERegion::Top);
    for (int32_t j = a.nTop; j < a.nHeight - a.nBottom; ++j) {
        for (int32_t k = 0; k < a.nLeft; ++k) fnPixel(j, k, ERegion::Left);
        for (int32_t k = a.nWidth - a.nRight; k < a.nWidth; ++k) fnPixel(j, k, ERegion::Right);
    }
    for (int32_t j = a.nHeight - a.nBottom; j < a.nHeight; ++j)
        for (int32_t k = 0; k < a.nWidth; ++k) fnPixel(j, k, ERegion::Bottom);
}

uint8_t* TilePixel(const SResizeBorderArgs& a, int32_t j, int32_t k) {
    return a.pDst + j * a.nDstStep + 3 * (intptr_t)k;
}
const uint16_t* ColumnPair(const SResizeBorderArgs& a, int32_t k) {
    return a.psColumnWeights + 2 * ((intptr_t)a.nX + k);
}
uint32_t RowWeight(const SResizeBorderArgs& a, int32_t j) { return a.psRowWeight[(intptr_t)a.nY + j]; }
int32_t UpperRow(const SResizeBorderArgs& a, int32_t j) { return a.pnRowIndex[j] + a.nOriginRow; }

} // namespace

// One blend per pixel: along the edge row for the bands, down the edge column for the strips.
void ResizeBorderReplicate(const SResizeBorderArgs& a) {
    ForEachBorderPixel(a, [&a](int32_t j, int32_t k, ERegion region) {
        uint8_t* pOut = TilePixel(a, j, k);
        if (region == ERegion::Top || region == ERegion::Bottom) {
            const uint8_t* pRow = SourceRow(a, region == ERegion::Top ? 0 : a.nSrcHeight - 1);
            const STaps taps = BandTaps(a, k, false);
            for (int c = 0; c < 3; ++c) pOut[c] = (uint8_t)BlendAlongRow(pRow, taps, ColumnPair(a, k), c);
            return;
        }
        const int32_t nColumn = region == ERegion::Left ? 0 : LastColumnByte(a);
        const int32_t y = UpperRow(a, j);
        const uint8_t* pUpper = SourceRow(a, y) + nColumn;
        const uint8_t* pLower = SourceRow(a, y + 1) + nColumn;
        for (int c = 0; c < 3; ++c) pOut[c] = (uint8_t)BlendAlongColumn(pUpper[c], pLower[c], RowWeight(a, j));
    });
}

// Two rounded blends per pixel: along the two source rows, then between them.
void ResizeBorderReflect(const SResizeBorderArgs& a) {
    ForEachBorderPixel(a, [&a](int32_t j, int32_t k, ERegion region) {
        int32_t nUpper, nLower;
        STaps taps;
        switch (region) {
        case ERegion::Top:  // the upper tap is row -1, read as row 1
            nUpper = 1;
            nLower = 0;
            taps = BandTaps(a, k, true);
            break;
        case ERegion::Bottom:  // the lower tap is row H, read as row H - 2
            nUpper = a.nSrcHeight - 1;
            nLower = a.nSrcHeight - 2;
            taps = BandTaps(a, k, true);
            break;
        default:
            nUpper = UpperRow(a, j);
            nLower = nUpper + 1;
            taps = region == ERegion::Left ? LeftEdgeTaps(true) : RightEdgeTaps(a, true);
            break;
        }
        const uint8_t* pUpper = SourceRow(a, nUpper);
        const uint8_t* pLower = SourceRow(a, nLower);
        const uint16_t* psPair = ColumnPair(a, k);
        uint8_t* pOut = TilePixel(a, j, k);
        for (int c = 0; c < 3; ++c)
            pOut[c] = (uint8_t)BlendAlongColumn(BlendAlongRow(pUpper, taps, psPair, c),
                                                BlendAlongRow(pLower, taps, psPair, c), RowWeight(a, j));
    });
}

} // namespace korlan
