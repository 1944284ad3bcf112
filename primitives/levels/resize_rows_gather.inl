// Gathered steps of the horizontal kernel (AVX2): eight pixels with 256-bit gathers and four
// with 128-bit gathers, plus the 32-value vertical step. Levels 4 and 5. Compiled inside
// korlan::levelN after the scalar, sse and quad pieces.
//
// Every gather fetches the 32-bit words at a pixel's offset and two bytes further, that is
// exactly the pixel pair's six bytes; the lanes then go through the shuffles of
// resize_rows_quad.inl, one group of four pixels per 128-bit lane.

static inline __m256i BroadcastShuffle(const int8_t* pac) { return _mm256_broadcastsi128_si256(LoadShuffle(pac)); }

static inline __m256i HorizontalSums256(__m256i vPairs, __m256i vWeights) {
    const __m256i vRound = _mm256_set1_epi32(kHorizontalRound);
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(vPairs, vWeights), vRound), kHorizontalShift);
}

// One 8-pixel step's two gathers: per pixel the words at its offset and two bytes further.
struct SOctWords {
    __m256i g0, g2;
};

static inline SOctWords GatherOct(const uint8_t* pSrcRow, const int32_t* pnOffset) {
    const __m256i vOffset = _mm256_loadu_si256((const __m256i*)pnOffset);
    return {_mm256_i32gather_epi32((const int*)pSrcRow, vOffset, 1),
            _mm256_i32gather_epi32((const int*)(pSrcRow + 2), vOffset, 1)};
}

static inline void HorizontalOct(SOctWords words, const uint16_t* psPairs, int16_t* psOut) {
    const __m256i qAB = _mm256_unpacklo_epi32(words.g0, words.g2);
    const __m256i qCD = _mm256_unpackhi_epi32(words.g0, words.g2);
    const __m256i vWeights = _mm256_loadu_si256((const __m256i*)psPairs);
    const __m256i p0 = _mm256_shuffle_epi8(qAB, BroadcastShuffle(kacShufflePairs0));
    const __m256i p1 = _mm256_or_si256(_mm256_shuffle_epi8(qAB, BroadcastShuffle(kacShufflePairs1a)),
                                       _mm256_shuffle_epi8(qCD, BroadcastShuffle(kacShufflePairs1b)));
    const __m256i p2 = _mm256_shuffle_epi8(qCD, BroadcastShuffle(kacShufflePairs2));
    const __m256i s0 = HorizontalSums256(p0, _mm256_shuffle_epi32(vWeights, _MM_SHUFFLE(1, 0, 0, 0)));
    const __m256i s1 = HorizontalSums256(p1, _mm256_shuffle_epi32(vWeights, _MM_SHUFFLE(2, 2, 1, 1)));
    const __m256i s2 = HorizontalSums256(p2, _mm256_shuffle_epi32(vWeights, _MM_SHUFFLE(3, 3, 3, 2)));
    // Each lane holds 12 values of its four pixels: 8 in v01, 4 in v2.
    const __m256i v01 = _mm256_packs_epi32(s0, s1);
    const __m256i v2 = _mm256_packs_epi32(s2, s2);
    _mm_storeu_si128((__m128i*)psOut, _mm256_castsi256_si128(v01));
    _mm_storel_epi64((__m128i*)(psOut + 8), _mm256_castsi256_si128(v2));
    _mm_storeu_si128((__m128i*)(psOut + 12), _mm256_extracti128_si256(v01, 1));
    _mm_storel_epi64((__m128i*)(psOut + 20), _mm256_extracti128_si256(v2, 1));
}

static inline void HorizontalQuadGathered(const uint8_t* pSrcRow, const int32_t* pnOffset, const uint16_t* psPairs,
                                          int16_t* psOut) {
    const __m128i vOffset = _mm_loadu_si128((const __m128i*)pnOffset);
    const __m128i g0 = _mm_i32gather_epi32((const int*)pSrcRow, vOffset, 1);
    const __m128i g2 = _mm_i32gather_epi32((const int*)(pSrcRow + 2), vOffset, 1);
    HorizontalQuad(_mm_unpacklo_epi32(g0, g2), _mm_unpackhi_epi32(g0, g2), _mm_loadu_si128((const __m128i*)psPairs),
                   psOut);
}

// Gathered loads do not start the hardware's stream prefetch as plain loads do, so the
// gathered kernels fetch the row this many columns ahead themselves (a hint: it cannot fault).
static const uint32_t kPrefetchColumns = 64;

static inline void PrefetchColumn(const uint8_t* pSrcRow, const int32_t* pnColumnOffset, uint32_t j, uint32_t nCols) {
    if (j + kPrefetchColumns < nCols)
        _mm_prefetch((const char*)(pSrcRow + pnColumnOffset[j + kPrefetchColumns]), _MM_HINT_T0);
}

// From column j on: eight pixels, then four, then one at a time.
static inline void HorizontalGatheredTail(const uint8_t* pSrcRow, uint32_t j, uint32_t nCols,
                                          const int32_t* pnColumnOffset, const uint16_t* psColumnWeights,
                                          int16_t* psOut) {
    // The next step's gathers go out before this step's arithmetic, so their latency overlaps it.
    if (j + 8 <= nCols) {
        SOctWords words = GatherOct(pSrcRow, pnColumnOffset + j);
        for (; j + 16 <= nCols; j += 8) {
            PrefetchColumn(pSrcRow, pnColumnOffset, j, nCols);
            const SOctWords next = GatherOct(pSrcRow, pnColumnOffset + j + 8);
            HorizontalOct(words, psColumnWeights + 2 * j, psOut + 3 * j);
            words = next;
        }
        HorizontalOct(words, psColumnWeights + 2 * j, psOut + 3 * j);
        j += 8;
    }
    if (j + 4 <= nCols) {
        HorizontalQuadGathered(pSrcRow, pnColumnOffset + j, psColumnWeights + 2 * j, psOut + 3 * j);
        j += 4;
    }
    HorizontalPixels(pSrcRow, j, nCols, pnColumnOffset, psColumnWeights, psOut);
}
