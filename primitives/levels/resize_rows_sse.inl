// 128-bit steps of the vertical kernel with 16-bit multiply-add (SSE2): level 0's vector
// part and the tail of levels 1 to 5. Compiled inside korlan::levelN after
// resize_rows_scalar.inl.

// (kQ14One - fy, fy) in every 32-bit lane: the upper row's weight in the low half, matching
// the (upper, lower) interleave of the values.
static inline __m128i VerticalWeightPair(int32_t fy) { return _mm_set1_epi32((fy << 16) | (kQ14One - fy)); }

// Four 32-bit blends of interleaved (upper, lower) values, shifted back to byte scale.
static inline __m128i VerticalBlend(__m128i vInterleaved, __m128i vPair) {
    const __m128i vRound = _mm_set1_epi32(kVerticalRound);
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(vInterleaved, vPair), vRound), kVerticalShift);
}

// Eight values as 16-bit results (signed saturation; the unsigned pack to bytes follows).
static inline __m128i VerticalEight(const int16_t* psUpper, const int16_t* psLower, __m128i vPair) {
    const __m128i t = _mm_loadu_si128((const __m128i*)psUpper);
    const __m128i b = _mm_loadu_si128((const __m128i*)psLower);
    return _mm_packs_epi32(VerticalBlend(_mm_unpacklo_epi16(t, b), vPair),
                           VerticalBlend(_mm_unpackhi_epi16(t, b), vPair));
}

static inline void VerticalStep8(uint8_t* pDst, const int16_t* psUpper, const int16_t* psLower, __m128i vPair) {
    const __m128i v = VerticalEight(psUpper, psLower, vPair);
    _mm_storel_epi64((__m128i*)pDst, _mm_packus_epi16(v, v));
}

static inline void VerticalStep4(uint8_t* pDst, const int16_t* psUpper, const int16_t* psLower, __m128i vPair) {
    const __m128i t = _mm_loadl_epi64((const __m128i*)psUpper);
    const __m128i b = _mm_loadl_epi64((const __m128i*)psLower);
    const __m128i v = VerticalBlend(_mm_unpacklo_epi16(t, b), vPair);
    const __m128i w = _mm_packs_epi32(v, v);
    const uint32_t n = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(w, w));
    memcpy(pDst, &n, sizeof n);
}

// The tail shared by the vector vertical kernels: 8, then 4, then single values.
static inline void VerticalTail(uint8_t* pDstRow, uint32_t k, uint32_t nBytes, int32_t fy, const int16_t* psUpper,
                                const int16_t* psLower) {
    const __m128i vPair = VerticalWeightPair(fy);
    for (; k + 8 <= nBytes; k += 8) VerticalStep8(pDstRow + k, psUpper + k, psLower + k, vPair);
    if (k + 4 <= nBytes) {
        VerticalStep4(pDstRow + k, psUpper + k, psLower + k, vPair);
        k += 4;
    }
    VerticalValues(pDstRow, k, nBytes, fy, psUpper, psLower);
}
