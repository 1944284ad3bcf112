// The row arithmetic one pixel or one value at a time: the whole of level 0's horizontal
// kernel and the tail of every vector kernel. Compiled inside korlan::levelN.

// At most 255 * kQ14One + kHorizontalRound: never negative, and the result fits 16 bits (at most 16320).
static inline void HorizontalPixel(const uint8_t* pSrcRow, int32_t nOffset, const uint16_t* psPair, int16_t* psOut) {
    const uint8_t* p = pSrcRow + nOffset;
    const uint32_t w0 = psPair[0], w1 = psPair[1];
    for (int c = 0; c < 3; ++c)
        psOut[c] = (int16_t)((p[c] * w0 + p[c + 3] * w1 + kHorizontalRound) >> kHorizontalShift);
}

static inline void HorizontalPixels(const uint8_t* pSrcRow, uint32_t nFrom, uint32_t nCols,
                                    const int32_t* pnColumnOffset, const uint16_t* psColumnWeights, int16_t* psOut) {
    for (uint32_t j = nFrom; j < nCols; ++j)
        HorizontalPixel(pSrcRow, pnColumnOffset[j], psColumnWeights + 2 * j, psOut + 3 * j);
}

// At most 16320 * kQ14One + kVerticalRound, below 2^31: signed 32-bit arithmetic suffices.
static inline uint8_t VerticalValue(int32_t nUpper, int32_t nLower, int32_t fy) {
    const int32_t v = (nUpper * (kQ14One - fy) + nLower * fy + kVerticalRound) >> kVerticalShift;
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

static inline void VerticalValues(uint8_t* pDstRow, uint32_t nFrom, uint32_t nBytes, int32_t fy, const int16_t* psUpper,
                                  const int16_t* psLower) {
    for (uint32_t k = nFrom; k < nBytes; ++k) pDstRow[k] = VerticalValue(psUpper[k], psLower[k], fy);
}
