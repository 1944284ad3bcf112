// The Q14 border rules: scalar code for the ring of destination pixels whose source taps fall
// outside the source image, each blend rounded by RoundQ14.
#include "primitives/resize_border_walk.h"

namespace korlan {
namespace {

uint32_t Blend(const uint8_t* pFirst, const uint8_t* pSecond, uint32_t w0, uint32_t w1, int c) {
    return RoundQ14(w0 * uint32_t{pFirst[c]} + w1 * uint32_t{pSecond[c]});
}

} // namespace

// One blend per pixel: by the pair of column k along a row, by (1 - b, b) of row j down a column.
void ResizeBorderReplicate(const SResizeTile& t, const uint16_t* psRowWeight, const uint16_t* psColumnWeights) {
    ForEachBorderPixel(t, [&](int32_t j, int32_t k, EBorderRegion region) {
        const SReplicatePair pair = ReplicatePair(t, j, k, region);
        const uint16_t* psPair = psColumnWeights + 2 * ((intptr_t)t.nX + k);
        const uint32_t b = psRowWeight[(intptr_t)t.nY + j];
        const uint32_t w0 = IsBand(region) ? psPair[0] : kQ14One - b;
        const uint32_t w1 = IsBand(region) ? psPair[1] : b;
        uint8_t* pOut = TilePixel(t, j, k);
        for (int c = 0; c < 3; ++c) pOut[c] = (uint8_t)Blend(pair.pFirst, pair.pSecond, w0, w1, c);
    });
}

// Two rounded blends per pixel: along the two source rows, then between them.
void ResizeBorderReflect(const SResizeTile& t, const uint16_t* psRowWeight, const uint16_t* psColumnWeights) {
    ForEachBorderPixel(t, [&](int32_t j, int32_t k, EBorderRegion region) {
        const SReflectRows rows = ReflectRows(t, j, k, region);
        const uint16_t* psPair = psColumnWeights + 2 * ((intptr_t)t.nX + k);
        const uint32_t b = psRowWeight[(intptr_t)t.nY + j];
        const uint8_t* pUpper[2] = {rows.pUpper + rows.taps.nFirst, rows.pUpper + rows.taps.nSecond};
        const uint8_t* pLower[2] = {rows.pLower + rows.taps.nFirst, rows.pLower + rows.taps.nSecond};
        uint8_t* pOut = TilePixel(t, j, k);
        for (int c = 0; c < 3; ++c) {
            const uint32_t nUpper = Blend(pUpper[0], pUpper[1], psPair[0], psPair[1], c);
            const uint32_t nLower = Blend(pLower[0], pLower[1], psPair[0], psPair[1], c);
            pOut[c] = (uint8_t)RoundQ14((kQ14One - b) * nUpper + b * nLower);
        }
    });
}

} // namespace korlan
