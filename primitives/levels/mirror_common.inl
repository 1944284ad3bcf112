// Mirror helpers shared by every level: compiled inside the including level's namespace,
// after <immintrin.h>, <stdint.h> and <string.h>. The 8-byte and smaller steps that finish
// every row are here, once.

template <bool kAligned>
static inline __m128i Load16(const uint8_t* p) {
    if (kAligned) return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

template <bool kAligned>
static inline void Store16(uint8_t* p, __m128i v) {
    if (kAligned)
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

template <bool kAligned>
static inline void Swap16(uint8_t* pA, uint8_t* pB) {
    const __m128i a = Load16<kAligned>(pA);
    const __m128i b = Load16<kAligned>(pB);
    Store16<kAligned>(pA, b);
    Store16<kAligned>(pB, a);
}

template <typename T>
static inline void SwapScalar(uint8_t* pA, uint8_t* pB) {
    T a, b;
    memcpy(&a, pA, sizeof(T));
    memcpy(&b, pB, sizeof(T));
    memcpy(pA, &b, sizeof(T));
    memcpy(pB, &a, sizeof(T));
}

// The last nBytes < 16 of a row pair: 8, 4, 2 and 1 bytes, one step per set bit.
static inline void SwapBytesBelow16(uint8_t* pA, uint8_t* pB, int32_t nBytes) {
    if (nBytes & 8) {
        SwapScalar<uint64_t>(pA, pB);
        pA += 8;
        pB += 8;
    }
    if (nBytes & 4) {
        SwapScalar<uint32_t>(pA, pB);
        pA += 4;
        pB += 4;
    }
    if (nBytes & 2) {
        SwapScalar<uint16_t>(pA, pB);
        pA += 2;
        pB += 2;
    }
    if (nBytes & 1) SwapScalar<uint8_t>(pA, pB);
}

static inline void ForEachRowPair(uint8_t* pImage, int32_t nStep, int32_t nRowBytes, int32_t nHeight,
                                  void (*pfnSwapRows)(uint8_t*, uint8_t*, int32_t)) {
    const int64_t nStep64 = nStep;
    for (int32_t r = 0; r < nHeight / 2; ++r)
        pfnSwapRows(pImage + r * nStep64, pImage + (nHeight - 1 - r) * nStep64, nRowBytes);
}

// Exchanges n pixels from pFront onward with the n pixels ending at pBackEnd (one past the
// last byte), the back cursor moving backward.
typedef void (*ExchangeRunFn)(uint8_t* pFront, uint8_t* pBackEnd, int32_t n);

// Walks the rows of a reversal or the row pairs and middle row of a half turn.
static inline void ReverseRows(uint8_t* pImage, int32_t nStep, int32_t nWidth, int32_t nHeight, int32_t bHalfTurn,
                               int32_t nPixelBytes, ExchangeRunFn pfnExchange) {
    const int64_t nStep64 = nStep;
    const int64_t nRowBytes = int64_t{nWidth} * nPixelBytes;
    if (!bHalfTurn) {
        for (int32_t r = 0; r < nHeight; ++r) {
            uint8_t* pRow = pImage + r * nStep64;
            pfnExchange(pRow, pRow + nRowBytes, nWidth / 2);
        }
        return;
    }
    for (int32_t r = 0; r < nHeight / 2; ++r)
        pfnExchange(pImage + r * nStep64, pImage + (nHeight - 1 - r) * nStep64 + nRowBytes, nWidth);
    if (nHeight & 1) {
        uint8_t* pMiddle = pImage + (nHeight / 2) * nStep64;
        pfnExchange(pMiddle, pMiddle + nRowBytes, nWidth / 2);
    }
}

// Single three-byte pixels, after the blocks.
static inline void ExchangePixels3OneByOne(uint8_t* pFront, uint8_t* pBackEnd, int32_t n) {
    for (; n > 0; --n, pFront += 3, pBackEnd -= 3) {
        uint8_t* pBack = pBackEnd - 3;
        SwapScalar<uint16_t>(pFront, pBack);
        SwapScalar<uint8_t>(pFront + 2, pBack + 2);
    }
}

// Byte reversal: halves exchanged, words reversed within each half, bytes swapped in words.
static inline __m128i ReverseBytes16(__m128i v) {
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_or_si128(_mm_srli_epi16(v, 8), _mm_slli_epi16(v, 8));
}

static inline __m128i ReverseBytes8(__m128i v) {
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_or_si128(_mm_srli_epi16(v, 8), _mm_slli_epi16(v, 8));
}

template <bool kFrontAligned, bool kBackAligned>
static inline void ExchangeReversed16(uint8_t* pFront, uint8_t* pBackEnd) {
    const __m128i f = Load16<kFrontAligned>(pFront);
    const __m128i b = Load16<kBackAligned>(pBackEnd - 16);
    Store16<kFrontAligned>(pFront, ReverseBytes16(b));
    Store16<kBackAligned>(pBackEnd - 16, ReverseBytes16(f));
}

// One-byte pixels once fewer than 32 exchanges remain: 16, then 8, then single bytes.
template <bool kFrontAligned, bool kBackAligned>
static inline void ExchangeBytesBelow32(uint8_t* pFront, uint8_t* pBackEnd, int32_t n) {
    if (n >= 16) {
        ExchangeReversed16<kFrontAligned, kBackAligned>(pFront, pBackEnd);
        pFront += 16;
        pBackEnd -= 16;
        n -= 16;
    }
    if (n >= 8) {
        const __m128i f = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pFront));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pBackEnd - 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pFront), ReverseBytes8(b));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pBackEnd - 8), ReverseBytes8(f));
        pFront += 8;
        pBackEnd -= 8;
        n -= 8;
    }
    for (; n >= 2; n -= 2, pFront += 2, pBackEnd -= 2) {
        const uint8_t f0 = pFront[0], f1 = pFront[1];
        pFront[0] = pBackEnd[-1];
        pFront[1] = pBackEnd[-2];
        pBackEnd[-1] = f0;
        pBackEnd[-2] = f1;
    }
    if (n) SwapScalar<uint8_t>(pFront, pBackEnd - 1);
}

// Runs Exchange<kFrontAligned, kBackAligned> with each cursor's alignment to nAlign bytes.
template <template <bool, bool> class Exchange>
static inline void ExchangeByAlignment(uint8_t* pFront, uint8_t* pBackEnd, int32_t n, uintptr_t nAlign) {
    const bool bFront = (reinterpret_cast<uintptr_t>(pFront) & (nAlign - 1)) == 0;
    const bool bBack = (reinterpret_cast<uintptr_t>(pBackEnd) & (nAlign - 1)) == 0;
    if (bFront && bBack)
        Exchange<true, true>::Run(pFront, pBackEnd, n);
    else if (bFront)
        Exchange<true, false>::Run(pFront, pBackEnd, n);
    else if (bBack)
        Exchange<false, true>::Run(pFront, pBackEnd, n);
    else
        Exchange<false, false>::Run(pFront, pBackEnd, n);
}
