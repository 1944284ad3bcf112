// The row kernels of levels 1 to 3: four pixels and eight values per step with 16-bit
// multiply-add, then the narrower steps. Compiled inside korlan::levelN after the scalar,
// sse and quad pieces.

void ResizeRowHorizontal(const uint8_t* pSrcRow, uint32_t nCols, const int32_t* pnColumnOffset,
                         const uint16_t* psColumnWeights, int16_t* psOut) {
    uint32_t j = 0;
    for (; j + 4 <= nCols; j += 4)
        HorizontalQuadLoaded(pSrcRow, pnColumnOffset + j, psColumnWeights + 2 * j, psOut + 3 * j);
    HorizontalPixels(pSrcRow, j, nCols, pnColumnOffset, psColumnWeights, psOut);
}

void ResizeRowVertical(uint8_t* pDstRow, uint32_t nBytes, uint16_t nRowWeight, const int16_t* psUpper,
                       const int16_t* psLower) {
    VerticalTail(pDstRow, 0, nBytes, nRowWeight, psUpper, psLower);
}
