// Channel-sum kernels of levels 0 to 3: SSE2 only, included inside namespace korlan::levelN
// by each of those level units (the includer provides <immintrin.h>, <stdint.h>, <string.h>).
//
// Bytes enter unsigned 16-bit lanes, which are folded into wider totals before they could
// pass 65,535. Every load lies inside the row's 3 x width bytes; row ends go one pixel at a
// time, so no byte past the last pixel is read.

#if KORLAN_LEVEL == 3
// The AVX copy leaves the upper halves clean for legacy-SSE code that runs after it.
#define KORLAN_CLEAR_UPPER() _mm256_zeroupper()
#else
#define KORLAN_CLEAR_UPPER() ((void)0)
#endif

namespace {

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

inline __m128i Load4(const uint8_t* p) {
    int32_t n;
    memcpy(&n, p, 4);
    return _mm_cvtsi32_si128(n);
}

inline __m128i BytesToWords(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i LowWordsToInts(__m128i v) { return _mm_unpacklo_epi16(v, _mm_setzero_si128()); }
inline __m128i HighWordsToInts(__m128i v) { return _mm_unpackhi_epi16(v, _mm_setzero_si128()); }

// Adds 32-bit lanes to three channel totals. Lane m of x belongs to channel m mod 3, of y to
// channel (m + 1) mod 3, of z to channel (m + 2) mod 3.
inline void AddRotatedLanes(__m128i x, __m128i y, __m128i z, uint64_t* pTotals) {
    uint32_t aX[4], aY[4], aZ[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aX), x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aY), y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aZ), z);
    pTotals[0] += uint64_t(aX[0]) + aX[3] + aY[2] + aZ[1];
    pTotals[1] += uint64_t(aX[1]) + aY[0] + aY[3] + aZ[2];
    pTotals[2] += uint64_t(aX[2]) + aY[1] + aZ[0] + aZ[3];
}

// Three-pixel lanes for steps of 8 pixels (three 8-byte loads): lane i of a[j] holds byte
// 8j + i of every step, which is channel (2j + i) mod 3.
struct SStep8Lanes {
    __m128i a[3];
};

inline void ClearLanes(SStep8Lanes* pLanes) { pLanes->a[0] = pLanes->a[1] = pLanes->a[2] = _mm_setzero_si128(); }

inline void AddStep8(SStep8Lanes* pLanes, const uint8_t* p) {
    for (int j = 0; j < 3; ++j) pLanes->a[j] = _mm_add_epi16(pLanes->a[j], BytesToWords(Load8(p + 8 * j)));
}

inline void FoldStep8Lanes(const SStep8Lanes& lanes, uint64_t* pTotals) {
    // Low half of a[j]: channel (2j + m); high half: (2j + m + 1).
    const __m128i x = _mm_add_epi32(LowWordsToInts(lanes.a[0]), HighWordsToInts(lanes.a[1]));
    const __m128i y = _mm_add_epi32(HighWordsToInts(lanes.a[0]), LowWordsToInts(lanes.a[2]));
    const __m128i z = _mm_add_epi32(LowWordsToInts(lanes.a[1]), HighWordsToInts(lanes.a[2]));
    AddRotatedLanes(x, y, z, pTotals);
}

// Lanes for steps of 4 pixels (three 4-byte loads): lane i of a01 holds byte i (channel i mod 3)
// of every step, lane i of a2 holds byte 8 + i (channel (i + 2) mod 3).
struct SStep4Lanes {
    __m128i a01, a2;
};

inline void ClearLanes(SStep4Lanes* pLanes) { pLanes->a01 = pLanes->a2 = _mm_setzero_si128(); }

inline void AddStep4(SStep4Lanes* pLanes, const uint8_t* p) {
    const __m128i v01 = _mm_unpacklo_epi32(Load4(p), Load4(p + 4));
    pLanes->a01 = _mm_add_epi16(pLanes->a01, BytesToWords(v01));
    pLanes->a2 = _mm_add_epi16(pLanes->a2, BytesToWords(Load4(p + 8)));
}

inline void FoldStep4Lanes(const SStep4Lanes& lanes, uint64_t* pTotals) {
    AddRotatedLanes(LowWordsToInts(lanes.a01), HighWordsToInts(lanes.a01), LowWordsToInts(lanes.a2), pTotals);
}

inline void AddPixels3(const uint8_t* p, int32_t nPixels, uint64_t* pTotals) {
    for (int32_t i = 0; i < nPixels; ++i, p += 3) {
        pTotals[0] += p[0];
        pTotals[1] += p[1];
        pTotals[2] += p[2];
    }
}

// One row in steps of 8 pixels. 1,024 pixels are 128 steps: at most 128 bytes (32,640) a lane.
void AddRowInSteps8(const uint8_t* p, int32_t nWidth, uint64_t* pTotals) {
    SStep8Lanes lanes;
    for (; nWidth >= 1024; nWidth -= 1024) {
        ClearLanes(&lanes);
        for (int i = 0; i < 128; ++i, p += 24) AddStep8(&lanes, p);
        FoldStep8Lanes(lanes, pTotals);
    }
    if (nWidth >= 8) {
        ClearLanes(&lanes);
        for (; nWidth >= 8; nWidth -= 8, p += 24) AddStep8(&lanes, p);
        FoldStep8Lanes(lanes, pTotals);
    }
    AddPixels3(p, nWidth, pTotals);
}

// One row in steps of 4 pixels. 1,024 pixels are 256 steps: at most 256 bytes (65,280) a lane.
void AddRowInSteps4(const uint8_t* p, int32_t nWidth, uint64_t* pTotals) {
    SStep4Lanes lanes;
    for (; nWidth >= 1024; nWidth -= 1024) {
        ClearLanes(&lanes);
        for (int i = 0; i < 256; ++i, p += 12) AddStep4(&lanes, p);
        FoldStep4Lanes(lanes, pTotals);
    }
    if (nWidth >= 4) {
        ClearLanes(&lanes);
        for (; nWidth >= 4; nWidth -= 4, p += 12) AddStep4(&lanes, p);
        FoldStep4Lanes(lanes, pTotals);
    }
    AddPixels3(p, nWidth, pTotals);
}

// Four-byte pixels: lane i of the 16-bit lanes holds channel i mod 4, so the widened 32-bit
// lanes are the four channels themselves.
inline __m128i AddWordsToChannels(__m128i totals, __m128i words) {
    return _mm_add_epi32(totals, _mm_add_epi32(LowWordsToInts(words), HighWordsToInts(words)));
}

inline void AddPixels4(const uint8_t* p, int32_t nPixels, uint64_t* pTotals) {
    for (int32_t i = 0; i < nPixels; ++i, p += 4)
        for (int c = 0; c < 4; ++c) pTotals[c] += p[c];
}

// Steps of 8 pixels (four 8-byte loads): 4 bytes a lane per step, 256 bytes per 512 pixels.
__m128i AddRow4InSteps8(const uint8_t* p, int32_t nWidth, __m128i totals, uint64_t* pTail) {
    while (nWidth >= 8) {
        const int32_t nSteps = (nWidth >= 512 ? 512 : nWidth) / 8;
        __m128i words = _mm_setzero_si128();
        for (int32_t i = 0; i < nSteps; ++i, p += 32)
            for (int j = 0; j < 4; ++j) words = _mm_add_epi16(words, BytesToWords(Load8(p + 8 * j)));
        totals = AddWordsToChannels(totals, words);
        nWidth -= nSteps * 8;
    }
    AddPixels4(p, nWidth, pTail);
    return totals;
}

// Steps of 4 pixels (one 16-byte load): 2 bytes a lane per step, 256 bytes per 512 pixels.
void AddRow4InSteps4(const uint8_t* p, int32_t nWidth, uint64_t* pTotals) {
    while (nWidth >= 4) {
        const int32_t nSteps = (nWidth >= 512 ? 512 : nWidth) / 4;
        __m128i words = _mm_setzero_si128();
        for (int32_t i = 0; i < nSteps; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            words = _mm_add_epi16(words, _mm_add_epi16(BytesToWords(v), _mm_unpackhi_epi8(v, _mm_setzero_si128())));
        }
        uint32_t a[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a), AddWordsToChannels(_mm_setzero_si128(), words));
        for (int c = 0; c < 4; ++c) pTotals[c] += a[c];
        nWidth -= nSteps * 4;
    }
    AddPixels4(p, nWidth, pTotals);
}

void SumFourBytePixels(const uint8_t* pSrc, int32_t nStep, int32_t nWidth, int32_t nHeight, double* adSum,
                       int nChannelsOut) {
    const int64_t nStep64 = nStep;
    if (uint64_t(nWidth) * uint64_t(nHeight) <= uint64_t(kMaxInt32SumPixels)) {
        // Whole image in 32-bit lanes: no channel total passes 2,147,483,520.
        __m128i totals = _mm_setzero_si128();
        uint64_t aTail[4] = {0, 0, 0, 0};
        for (int32_t r = 0; r < nHeight; ++r) totals = AddRow4InSteps8(pSrc + r * nStep64, nWidth, totals, aTail);
        uint32_t a[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a), totals);
        for (int c = 0; c < nChannelsOut; ++c) adSum[c] = double(a[c] + aTail[c]);
    } else {
        double adTotals[4] = {0.0, 0.0, 0.0, 0.0};
        for (int32_t r = 0; r < nHeight; ++r) {
            uint64_t aRow[4] = {0, 0, 0, 0};
            AddRow4InSteps4(pSrc + r * nStep64, nWidth, aRow);
            for (int c = 0; c < 4; ++c) adTotals[c] += double(aRow[c]);
        }
        for (int c = 0; c < nChannelsOut; ++c) adSum[c] = adTotals[c];
    }
    KORLAN_CLEAR_UPPER();
}

} // namespace

void SumImageChannels3(const uint8_t* pSrc, int32_t nStep, int32_t nWidth, int32_t nHeight, double* adSum) {
    const int64_t nStep64 = nStep;
    if (uint64_t(nWidth) * uint64_t(nHeight) <= uint64_t(kMaxInt32SumPixels)) {
        // Whole image in integers, converted once: no total passes 2,147,483,520.
        uint64_t aTotals[3] = {0, 0, 0};
        for (int32_t r = 0; r < nHeight; ++r) AddRowInSteps8(pSrc + r * nStep64, nWidth, aTotals);
        for (int c = 0; c < 3; ++c) adSum[c] = double(aTotals[c]);
    } else {
        // One conversion per row. The row total is kept in 64 bits, so rows of more than
        // 8,421,504 pixels stay exact as well.
        double adTotals[3] = {0.0, 0.0, 0.0};
        for (int32_t r = 0; r < nHeight; ++r) {
            uint64_t aRow[3] = {0, 0, 0};
            AddRowInSteps4(pSrc + r * nStep64, nWidth, aRow);
            for (int c = 0; c < 3; ++c) adTotals[c] += double(aRow[c]);
        }
        for (int c = 0; c < 3; ++c) adSum[c] = adTotals[c];
    }
    KORLAN_CLEAR_UPPER();
}

void SumGrayImage(const uint8_t* pSrc, int32_t nStep, int32_t nWidth, int32_t nHeight, double* adSum) {
    const int64_t nStep64 = nStep;
    uint64_t nTotal = 0;
    __m128i sums = _mm_setzero_si128(); // two 64-bit lanes of byte sums
    for (int32_t r = 0; r < nHeight; ++r) {
        const uint8_t* p = pSrc + r * nStep64;
        int32_t n = nWidth;
        // Single bytes up to the next 16-byte boundary, so the blocks can use aligned loads.
        const int32_t nHead = int32_t((16 - (reinterpret_cast<uintptr_t>(p) & 15)) & 15);
        if (n > nHead) {
            for (int32_t i = 0; i < nHead; ++i) nTotal += *p++;
            n -= nHead;
            for (; n >= 16; n -= 16, p += 16)
                sums = _mm_add_epi64(
                    sums, _mm_sad_epu8(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128()));
        }
        for (; n > 0; --n) nTotal += *p++;
    }
    uint64_t a[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a), sums);
    adSum[0] = double(nTotal + a[0] + a[1]);
    KORLAN_CLEAR_UPPER();
}

void SumImageChannels4(const uint8_t* pSrc, int32_t nStep, int32_t nWidth, int32_t nHeight, double* adSum) {
    SumFourBytePixels(pSrc, nStep, nWidth, nHeight, adSum, 4);
}

void SumImageChannels4NoAlpha(const uint8_t* pSrc, int32_t nStep, int32_t nWidth, int32_t nHeight, double* adSum) {
    SumFourBytePixels(pSrc, nStep, nWidth, nHeight, adSum, 3);
}

#undef KORLAN_CLEAR_UPPER
