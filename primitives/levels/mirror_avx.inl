// Mirror reversal routines of levels 4 and 5, compiled inside the including level's namespace
// after mirror_common.inl. The level supplies SwapLanes256 (exchange the two 16-byte lanes) and
// Or3 (OR of three vectors) in its own encoding.

// Output byte i of 16 reversed three-byte pixels takes source byte 3 * (15 - i / 3) + i % 3.
// One mask per (output vector, source vector) pair that meets; -1 makes the shuffle write zero.
alignas(16) static const int8_t s_aReverse16Pixels[7][16] = {
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 14}, // output 0 from source 1
    {13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1},          // output 0 from source 2
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 15, -1}, // output 1 from source 0
    {15, -1, 11, 12, 13, 8, 9, 10, 5, 6, 7, 2, 3, 4, -1, 0},          // output 1 from source 1
    {-1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},  // output 1 from source 2
    {-1, 12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2},           // output 2 from source 0
    {1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},  // output 2 from source 1
};

static inline __m128i ShuffleBy(__m128i v, int nMask) {
    return _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(s_aReverse16Pixels[nMask])));
}

// Stores the 16 pixels held in v0, v1, v2 at pDst in reverse pixel order.
static inline void StoreReversed16Pixels(uint8_t* pDst, __m128i v0, __m128i v1, __m128i v2) {
    const __m128i r0 = _mm_or_si128(ShuffleBy(v1, 0), ShuffleBy(v2, 1));
    const __m128i r1 = Or3(ShuffleBy(v0, 2), ShuffleBy(v1, 3), ShuffleBy(v2, 4));
    const __m128i r2 = _mm_or_si128(ShuffleBy(v0, 5), ShuffleBy(v1, 6));
    Store16<false>(pDst, r0);
    Store16<false>(pDst + 16, r1);
    Store16<false>(pDst + 32, r2);
}

static void ExchangePixels3(uint8_t* pFront, uint8_t* pBackEnd, int32_t n) {
    for (; n >= 16; n -= 16, pFront += 48, pBackEnd -= 48) {
        uint8_t* pBack = pBackEnd - 48;
        const __m128i f0 = Load16<false>(pFront), f1 = Load16<false>(pFront + 16);
        const __m128i f2 = Load16<false>(pFront + 32);
        const __m128i b0 = Load16<false>(pBack), b1 = Load16<false>(pBack + 16);
        const __m128i b2 = Load16<false>(pBack + 32);
        StoreReversed16Pixels(pFront, b0, b1, b2);
        StoreReversed16Pixels(pBack, f0, f1, f2);
    }
    ExchangePixels3OneByOne(pFront, pBackEnd, n);
}

void ReverseRowPixels3(uint8_t* pImage, int32_t nStep, int32_t nWidth, int32_t nHeight, int32_t bHalfTurn) {
    ReverseRows(pImage, nStep, nWidth, nHeight, bHalfTurn, 3, ExchangePixels3);
}

template <bool kAligned>
static inline __m256i Load32Bytes(const uint8_t* p) {
    if (kAligned) return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

template <bool kAligned>
static inline void Store32Bytes(uint8_t* p, __m256i v) {
    if (kAligned)
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// The steps of ReverseBytes16 inside each lane, then the lanes exchanged.
static inline __m256i ReverseBytes32(__m256i v) {
    v = _mm256_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
    v = _mm256_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm256_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm256_or_si256(_mm256_srli_epi16(v, 8), _mm256_slli_epi16(v, 8));
    return SwapLanes256(v);
}

// Internal linkage: the members of a class template would otherwise be weak symbols.
namespace {
template <bool kFrontAligned, bool kBackAligned>
struct SExchangeBytes {
    static void Run(uint8_t* pFront, uint8_t* pBackEnd, int32_t n) {
        for (; n >= 32; n -= 32, pFront += 32, pBackEnd -= 32) {
            const __m256i f = Load32Bytes<kFrontAligned>(pFront);
            const __m256i b = Load32Bytes<kBackAligned>(pBackEnd - 32);
            Store32Bytes<kFrontAligned>(pFront, ReverseBytes32(b));
            Store32Bytes<kBackAligned>(pBackEnd - 32, ReverseBytes32(f));
        }
        // A cursor aligned to 32 stays aligned to 16 for the shorter steps.
        ExchangeBytesBelow32<kFrontAligned, kBackAligned>(pFront, pBackEnd, n);
    }
};
} // namespace

static void ExchangeBytes(uint8_t* pFront, uint8_t* pBackEnd, int32_t n) {
    ExchangeByAlignment<SExchangeBytes>(pFront, pBackEnd, n, 32);
}

void ReverseRowPixels1(uint8_t* pImage, int32_t nStep, int32_t nWidth, int32_t nHeight, int32_t bHalfTurn) {
    ReverseRows(pImage, nStep, nWidth, nHeight, bHalfTurn, 1, ExchangeBytes);
}
