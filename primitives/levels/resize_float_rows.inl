// The row kernels of the floating-point resize at levels 1 to 4: four pixels per step
// horizontally, then one; eight values per step vertically, then four, then one. Included
// inside korlan::levelN after resize_float.inl, which supplies the level's rounding.

namespace {

inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t n;
    memcpy(&n, p, 4);
    return n;
}

} // namespace

void ResizeRowHorizontalFloat(const uint8_t* pSrcRow, int32_t nCols, const int32_t* pnColumnOffset,
                              const float* pfColumnWeight, float* pfOut) {
    int32_t k = 0;
    for (; k + 4 <= nCols; k += 4) {
        const int32_t* o = pnColumnOffset + k;
        const __m128i vLo = _mm_setr_epi32((int32_t)LoadWord(pSrcRow + o[0]), (int32_t)LoadWord(pSrcRow + o[1]),
                                           (int32_t)LoadWord(pSrcRow + o[2]), (int32_t)LoadWord(pSrcRow + o[3]));
        const __m128i vHi =
            _mm_setr_epi32((int32_t)LoadWord(pSrcRow + o[0] + 2), (int32_t)LoadWord(pSrcRow + o[1] + 2),
                           (int32_t)LoadWord(pSrcRow + o[2] + 2), (int32_t)LoadWord(pSrcRow + o[3] + 2));
        HorizontalFourFromWords(vLo, vHi, pfColumnWeight + k, pfOut + 3 * k);
    }
    HorizontalPixelsScalar(pSrcRow, k, nCols, pnColumnOffset, pfColumnWeight, pfOut);
}

void ResizeRowVerticalFloat(uint8_t* pDstRow, int32_t nValues, float fRowWeight, const float* pfUpper,
                            const float* pfLower) {
    const __m128 vW = _mm_set1_ps(fRowWeight);
    const __m128 vZero = _mm_setzero_ps();
    int32_t i = 0;
    for (; i + 8 <= nValues; i += 8) {
        const __m128 v0 = Blend4(_mm_loadu_ps(pfUpper + i), _mm_loadu_ps(pfLower + i), vW);
        const __m128 v1 = Blend4(_mm_loadu_ps(pfUpper + i + 4), _mm_loadu_ps(pfLower + i + 4), vW);
        _mm_storel_epi64((__m128i*)(pDstRow + i), RoundToBytes(v0, v1, vZero, vZero));
    }
    if (i + 4 <= nValues) {
        const __m128 v0 = Blend4(_mm_loadu_ps(pfUpper + i), _mm_loadu_ps(pfLower + i), vW);
        Store4Bytes(pDstRow + i, RoundToBytes(v0, vZero, vZero, vZero));
        i += 4;
    }
    // Levels 4 and 5 round the last (values mod 4) three times; at levels 1 to 3 that is
    // their rounding anyway.
    VerticalValuesUnfused(pDstRow, i, nValues, fRowWeight, pfUpper, pfLower);
}
