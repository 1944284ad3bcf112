// The four-pixel step of the horizontal kernel with byte shuffles and 16-bit multiply-add
// (SSSE3 and up): levels 1 to 3 load its pixels with plain 32-bit loads, levels 4 and 5 with
// gathers. Compiled inside korlan::levelN.
//
// A pixel's six source bytes b0..b5 come as two 32-bit words, at its offset and two bytes
// further (b0b1b2b3 and b2b3b4b5), so nothing past the pixel pair is read. Unpacked side by
// side they give one 64-bit lane per pixel: b0 b1 b2 b3 b2 b3 b4 b5. The byte shuffles below
// pick the (left, right) pair of each channel, (b0,b3), (b1,b4), (b2,b5), as 16-bit values.

#define Z -1
// Pixels 0 and 1 (in qAB) give pixel 0's three pairs and pixel 1's first.
static const int8_t kacShufflePairs0[16] = {0, Z, 3, Z, 1, Z, 6, Z, 2, Z, 7, Z, 8, Z, 11, Z};
// Pixel 1's last two pairs (from qAB) and pixel 2's first two (from qCD).
static const int8_t kacShufflePairs1a[16] = {9, Z, 14, Z, 10, Z, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z};
static const int8_t kacShufflePairs1b[16] = {Z, Z, Z, Z, Z, Z, Z, Z, 0, Z, 3, Z, 1, Z, 6, Z};
// Pixel 2's last pair and pixel 3's three (from qCD).
static const int8_t kacShufflePairs2[16] = {2, Z, 7, Z, 8, Z, 11, Z, 9, Z, 14, Z, 10, Z, 15, Z};
#undef Z

static inline __m128i LoadShuffle(const int8_t* pac) { return _mm_loadu_si128((const __m128i*)pac); }

static inline uint32_t LoadWord32(const uint8_t* p) {
    uint32_t n;
    memcpy(&n, p, sizeof n);
    return n;
}

// Byte pairs times weight pairs, back to the intermediate scale.
static inline __m128i HorizontalSums128(__m128i vPairs, __m128i vWeights) {
    const __m128i vRound = _mm_set1_epi32(kHorizontalRound);
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(vPairs, vWeights), vRound), kHorizontalShift);
}

// Four pixels: qAB holds pixels 0 and 1 as 64-bit lanes (see above), qCD pixels 2 and 3;
// vWeights their four (w0, w1) pairs. Writes 12 int16 values.
static inline void HorizontalQuad(__m128i qAB, __m128i qCD, __m128i vWeights, int16_t* psOut) {
    const __m128i p0 = _mm_shuffle_epi8(qAB, LoadShuffle(kacShufflePairs0));
    const __m128i p1 = _mm_or_si128(_mm_shuffle_epi8(qAB, LoadShuffle(kacShufflePairs1a)),
                                    _mm_shuffle_epi8(qCD, LoadShuffle(kacShufflePairs1b)));
    const __m128i p2 = _mm_shuffle_epi8(qCD, LoadShuffle(kacShufflePairs2));
    const __m128i s0 = HorizontalSums128(p0, _mm_shuffle_epi32(vWeights, _MM_SHUFFLE(1, 0, 0, 0)));
    const __m128i s1 = HorizontalSums128(p1, _mm_shuffle_epi32(vWeights, _MM_SHUFFLE(2, 2, 1, 1)));
    const __m128i s2 = HorizontalSums128(p2, _mm_shuffle_epi32(vWeights, _MM_SHUFFLE(3, 3, 3, 2)));
    _mm_storeu_si128((__m128i*)psOut, _mm_packs_epi32(s0, s1));
    _mm_storel_epi64((__m128i*)(psOut + 8), _mm_packs_epi32(s2, s2));
}

// Pixel j's 64-bit lane from two 32-bit loads.
static inline __m128i LoadPixelLane(const uint8_t* pSrcRow, int32_t nOffset) {
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)LoadWord32(pSrcRow + nOffset)),
                              _mm_cvtsi32_si128((int)LoadWord32(pSrcRow + nOffset + 2)));
}

static inline void HorizontalQuadLoaded(const uint8_t* pSrcRow, const int32_t* pnOffset, const uint16_t* psPairs,
                                        int16_t* psOut) {
    const __m128i qAB = _mm_unpacklo_epi64(LoadPixelLane(pSrcRow, pnOffset[0]), LoadPixelLane(pSrcRow, pnOffset[1]));
    const __m128i qCD = _mm_unpacklo_epi64(LoadPixelLane(pSrcRow, pnOffset[2]), LoadPixelLane(pSrcRow, pnOffset[3]));
    HorizontalQuad(qAB, qCD, _mm_loadu_si128((const __m128i*)psPairs), psOut);
}
