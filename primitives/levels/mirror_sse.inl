// Mirror block routines of levels 0 to 3 (16-byte vectors), compiled inside the including
// level's namespace after mirror_common.inl. KORLAN_MIRROR_ALIGNED_ROW_MOVES (0 or 1) says
// whether the row swap takes aligned moves when the image and the step allow them.

template <bool kAligned>
static void SwapRowBytes16(uint8_t* pA, uint8_t* pB, int32_t nBytes) {
    for (; nBytes >= 64; nBytes -= 64, pA += 64, pB += 64) {
        const __m128i a0 = Load16<kAligned>(pA), a1 = Load16<kAligned>(pA + 16);
        const __m128i a2 = Load16<kAligned>(pA + 32), a3 = Load16<kAligned>(pA + 48);
        const __m128i b0 = Load16<kAligned>(pB), b1 = Load16<kAligned>(pB + 16);
        const __m128i b2 = Load16<kAligned>(pB + 32), b3 = Load16<kAligned>(pB + 48);
        Store16<kAligned>(pA, b0);
        Store16<kAligned>(pA + 16, b1);
        Store16<kAligned>(pA + 32, b2);
        Store16<kAligned>(pA + 48, b3);
        Store16<kAligned>(pB, a0);
        Store16<kAligned>(pB + 16, a1);
        Store16<kAligned>(pB + 32, a2);
        Store16<kAligned>(pB + 48, a3);
    }
    if (nBytes & 32) {
        Swap16<kAligned>(pA, pB);
        Swap16<kAligned>(pA + 16, pB + 16);
        pA += 32;
        pB += 32;
    }
    if (nBytes & 16) {
        Swap16<kAligned>(pA, pB);
        pA += 16;
        pB += 16;
    }
    SwapBytesBelow16(pA, pB, nBytes & 15);
}

void SwapRowPairs(uint8_t* pImage, int32_t nStep, int32_t nRowBytes, int32_t nHeight) {
    const bool bAligned = ((reinterpret_cast<uintptr_t>(pImage) | static_cast<uint32_t>(nStep)) & 15) == 0;
    if (KORLAN_MIRROR_ALIGNED_ROW_MOVES && bAligned)
        ForEachRowPair(pImage, nStep, nRowBytes, nHeight, SwapRowBytes16<true>);
    else
        ForEachRowPair(pImage, nStep, nRowBytes, nHeight, SwapRowBytes16<false>);
}

static inline uint32_t Load32(const uint8_t* p) {
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
}

// Four three-byte pixels held in three little-endian words, stored in reverse pixel order:
// bytes 0..11 = p0 p1 p2 p3 become p3 p2 p1 p0.
static inline void StoreReversed4Pixels(uint8_t* p, uint32_t w0, uint32_t w1, uint32_t w2) {
    const uint32_t r0 = (w2 >> 8) | ((w1 << 8) & 0xFF000000u);
    const uint32_t r1 = (w1 >> 24) | ((w2 & 0xFFu) << 8) | ((w0 >> 24) << 16) | (w1 << 24);
    const uint32_t r2 = ((w1 >> 8) & 0xFFu) | (w0 << 8);
    memcpy(p, &r0, 4);
    memcpy(p + 4, &r1, 4);
    memcpy(p + 8, &r2, 4);
}

static void ExchangePixels3(uint8_t* pFront, uint8_t* pBackEnd, int32_t n) {
    for (; n >= 4; n -= 4, pFront += 12, pBackEnd -= 12) {
        uint8_t* pBack = pBackEnd - 12;
        const uint32_t f0 = Load32(pFront), f1 = Load32(pFront + 4), f2 = Load32(pFront + 8);
        const uint32_t b0 = Load32(pBack), b1 = Load32(pBack + 4), b2 = Load32(pBack + 8);
        StoreReversed4Pixels(pFront, b0, b1, b2);
        StoreReversed4Pixels(pBack, f0, f1, f2);
    }
    ExchangePixels3OneByOne(pFront, pBackEnd, n);
}

void ReverseRowPixels3(uint8_t* pImage, int32_t nStep, int32_t nWidth, int32_t nHeight, int32_t bHalfTurn) {
    ReverseRows(pImage, nStep, nWidth, nHeight, bHalfTurn, 3, ExchangePixels3);
}

// Internal linkage: the members of a class template would otherwise be weak symbols.
namespace {
template <bool kFrontAligned, bool kBackAligned>
struct SExchangeBytes {
    static void Run(uint8_t* pFront, uint8_t* pBackEnd, int32_t n) {
        for (; n >= 32; n -= 32, pFront += 32, pBackEnd -= 32) {
            ExchangeReversed16<kFrontAligned, kBackAligned>(pFront, pBackEnd);
            ExchangeReversed16<kFrontAligned, kBackAligned>(pFront + 16, pBackEnd - 16);
        }
        ExchangeBytesBelow32<kFrontAligned, kBackAligned>(pFront, pBackEnd, n);
    }
};
} // namespace

static void ExchangeBytes(uint8_t* pFront, uint8_t* pBackEnd, int32_t n) {
    ExchangeByAlignment<SExchangeBytes>(pFront, pBackEnd, n, 16);
}

void ReverseRowPixels1(uint8_t* pImage, int32_t nStep, int32_t nWidth, int32_t nHeight, int32_t bHalfTurn) {
    ReverseRows(pImage, nStep, nWidth, nHeight, bHalfTurn, 1, ExchangeBytes);
}
