// Tiled 256-bit channel-sum kernel of levels 4 and 5, included inside namespace
// korlan::levelN by those level units. The includer provides <immintrin.h>, <stdint.h> and
// two helpers in its own encoding:
//   KeepLowWords(v)    v with the upper 16 bits of every 32-bit lane cleared
//   StoreThreeDoubles(p, v)  lanes 0 to 2 of v to p[0..2], nothing to p[3]
//
// The image is cut into tiles of at most 8,421,504 pixels, so a tile's channel totals fit
// signed 32-bit lanes; each tile total enters the double totals once.

namespace {

// A step is 32 pixels, 96 bytes, read as three 32-byte vectors v0, v1, v2. Byte b of vj is
// channel (2j + b) mod 3. Per vector two 16-bit accumulators run: w[j] adds the vector's
// 16-bit words as they are (modulo 2^16), o[j] its odd bytes. The even bytes' sum is then
// w[j] - 256 * o[j] modulo 2^16, exact because it stays below 2^16.
struct SWordLanes {
    __m256i w[3], o[3];
};

// 32-bit lanes: lane m of x is channel m mod 3, of y (m + 1) mod 3, of z (m + 2) mod 3.
struct SIntLanes {
    __m256i x, y, z;
};

inline void ClearWords(SWordLanes* p) {
    for (int j = 0; j < 3; ++j) p->w[j] = p->o[j] = _mm256_setzero_si256();
}

inline void AddStep(SWordLanes* p, const __m256i (&v)[3]) {
    for (int j = 0; j < 3; ++j) {
        p->w[j] = _mm256_add_epi16(p->w[j], v[j]);
        p->o[j] = _mm256_add_epi16(p->o[j], _mm256_srli_epi16(v[j], 8));
    }
}

inline void AddFullStep(SWordLanes* p, const uint8_t* pPixels) {
    const __m256i* pv = reinterpret_cast<const __m256i*>(pPixels);
    const __m256i v[3] = {_mm256_loadu_si256(pv), _mm256_loadu_si256(pv + 1), _mm256_loadu_si256(pv + 2)};
    AddStep(p, v);
}

// The last 4 to 28 pixels of a step's worth, in whole 32-bit words, each enabled by its own
// mask element; vectors that would get no word are not loaded at all.
inline void AddPartialStep(SWordLanes* p, const uint8_t* pPixels, int32_t nPixels) {
    const int32_t nWords = nPixels / 4 * 3;
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int* pw = reinterpret_cast<const int*>(pPixels);
    __m256i v[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (int j = 0; j < 3 && nWords > 8 * j; ++j)
        v[j] = _mm256_maskload_epi32(pw + 8 * j, _mm256_cmpgt_epi32(_mm256_set1_epi32(nWords - 8 * j), index));
    AddStep(p, v);
}

// The even bytes of v0 share their channel pattern with the odd bytes of v1, and so on
// round: lane i of a is channel 2i mod 3, of b (2i + 2) mod 3, of c (2i + 1) mod 3, with at
// most 16 bytes (4,080) a lane. The low half of a 32-bit lane m is 16-bit lane 2m, the high
// half 2m + 1.
inline void WidenWords(const SWordLanes& s, SIntLanes* p) {
    __m256i e[3];
    for (int j = 0; j < 3; ++j) e[j] = _mm256_sub_epi16(s.w[j], _mm256_slli_epi16(s.o[j], 8));
    const __m256i a = _mm256_add_epi16(e[0], s.o[1]);
    const __m256i b = _mm256_add_epi16(e[1], s.o[2]);
    const __m256i c = _mm256_add_epi16(e[2], s.o[0]);
    p->x = _mm256_add_epi32(p->x, _mm256_add_epi32(KeepLowWords(a), _mm256_srli_epi32(c, 16)));
    p->y = _mm256_add_epi32(p->y, _mm256_add_epi32(_mm256_srli_epi32(b, 16), KeepLowWords(c)));
    p->z = _mm256_add_epi32(p->z, _mm256_add_epi32(_mm256_srli_epi32(a, 16), KeepLowWords(b)));
}

inline void AddPixels(const uint8_t* p, int32_t nPixels, uint32_t* pTotals) {
    for (int32_t i = 0; i < nPixels; ++i, p += 3) {
        pTotals[0] += p[0];
        pTotals[1] += p[1];
        pTotals[2] += p[2];
    }
}

// One tile of nWidth x nHeight pixels (nWidth x nHeight <= 8,421,504) as three int32 totals in
// lanes 0 to 2. 16-bit lanes are widened every 256 pixels: 8 steps, 16 bytes (4,080) a lane.
__m128i SumTile(const uint8_t* pSrc, int64_t nStep, int32_t nWidth, int32_t nHeight) {
    SIntLanes ints = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    uint32_t aTail[3] = {0, 0, 0};
    SWordLanes words;
    for (int32_t r = 0; r < nHeight; ++r) {
        const uint8_t* p = pSrc + r * nStep;
        int32_t n = nWidth;
        for (; n >= 256; n -= 256) {
            ClearWords(&words);
            // Fully unrolled, the eight steps run out of registers at level 4.
            _Pragma("GCC unroll 2") for (int i = 0; i < 8; ++i, p += 96) AddFullStep(&words, p);
            WidenWords(words, &ints);
        }
        if (n >= 4) {
            ClearWords(&words);
            for (; n >= 32; n -= 32, p += 96) AddFullStep(&words, p); // at most 7 steps
            const int32_t nMasked = n & ~3;
            if (nMasked != 0) {
                AddPartialStep(&words, p, nMasked);
                p += 3 * nMasked;
                n -= nMasked;
            }
            WidenWords(words, &ints);
        }
        AddPixels(p, n, aTail); // the last 0 to 3 pixels
    }
    uint32_t aX[8], aY[8], aZ[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(aX), ints.x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(aY), ints.y);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(aZ), ints.z);
    for (int m = 0; m < 8; ++m) {
        aTail[m % 3] += aX[m];
        aTail[(m + 1) % 3] += aY[m];
        aTail[(m + 2) % 3] += aZ[m];
    }
    return _mm_setr_epi32(int32_t(aTail[0]), int32_t(aTail[1]), int32_t(aTail[2]), 0);
}

// The rows of one band: its tiles of nTileWidth pixels left to right, then the strip left over.
__m256d AddBand(const uint8_t* pBand, int64_t nStep, int32_t nWidth, int32_t nTileWidth, int32_t nRows,
                __m256d totals) {
    int64_t nDone = 0;
    for (; nDone + nTileWidth <= nWidth; nDone += nTileWidth)
        totals = _mm256_add_pd(totals, _mm256_cvtepi32_pd(SumTile(pBand + 3 * nDone, nStep, nTileWidth, nRows)));
    if (nDone < nWidth)
        totals = _mm256_add_pd(totals,
                               _mm256_cvtepi32_pd(SumTile(pBand + 3 * nDone, nStep, int32_t(nWidth - nDone), nRows)));
    return totals;
}

} // namespace

void SumImageChannels3(const uint8_t* pSrc, int32_t nStep, int32_t nWidth, int32_t nHeight, double* adSum) {
    const int64_t nStep64 = nStep;
    int32_t nBandHeight = kMaxInt32SumPixels / nWidth;
    if (nBandHeight < 1) nBandHeight = 1;
    if (nBandHeight > nHeight) nBandHeight = nHeight;
    int32_t nTileWidth = kMaxInt32SumPixels / nBandHeight;
    if (nTileWidth < 1) nTileWidth = 1;
    if (nTileWidth > nWidth) nTileWidth = nWidth;

    __m256d totals = _mm256_setzero_pd(); // lane 3 is never stored
    const int32_t nFullBands = nHeight / nBandHeight;
    for (int32_t b = 0; b < nFullBands; ++b)
        totals = AddBand(pSrc + int64_t(b) * nBandHeight * nStep64, nStep64, nWidth, nTileWidth, nBandHeight, totals);
    const int32_t nLastRows = nHeight % nBandHeight;
    if (nLastRows != 0)
        totals =
            AddBand(pSrc + int64_t(nFullBands) * nBandHeight * nStep64, nStep64, nWidth, nTileWidth, nLastRows, totals);
    StoreThreeDoubles(adSum, totals);
}
