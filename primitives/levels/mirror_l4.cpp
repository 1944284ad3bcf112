// Mirror block routines of level 4 (AVX2).
#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level4 {
#include "primitives/levels/mirror_common.inl"

// Control 0x01 swaps the two 128-bit halves of v.
static inline __m256i SwapLanes256(__m256i v) { return _mm256_permute2x128_si256(v, v, 0x01); }

static inline __m128i Or3(__m128i a, __m128i b, __m128i c) { return _mm_or_si128(_mm_or_si128(a, b), c); }

#include "primitives/levels/mirror_avx.inl"

// Unaligned 32-byte moves: they run at full speed on aligned rows too, so one path serves both.
static void SwapRowBytes32(uint8_t* pA, uint8_t* pB, int32_t nBytes) {
    // Each step loads all four 32-byte blocks before storing any of them; whatever is left after
    // the loop is taken by the bits of nBytes, so 100 bytes go as 64, then 32, then 4 bytes to
    // SwapBytesBelow16.
    for (; nBytes >= 64; nBytes -= 64, pA += 64, pB += 64) {
        const __m256i a0 = Load32Bytes<false>(pA), a1 = Load32Bytes<false>(pA + 32);
        const __m256i b0 = Load32Bytes<false>(pB), b1 = Load32Bytes<false>(pB + 32);
        Store32Bytes<false>(pA, b0);
        Store32Bytes<false>(pA + 32, b1);
        Store32Bytes<false>(pB, a0);
        Store32Bytes<false>(pB + 32, a1);
    }
    if (nBytes & 32) {
        const __m256i a = Load32Bytes<false>(pA), b = Load32Bytes<false>(pB);
        Store32Bytes<false>(pA, b);
        Store32Bytes<false>(pB, a);
        pA += 32;
        pB += 32;
    }
    if (nBytes & 16) {
        Swap16<false>(pA, pB);
        pA += 16;
        pB += 16;
    }
    SwapBytesBelow16(pA, pB, nBytes & 15);
}

// Level 5 swaps rows with this routine too; SwapRowBytes32 is the per-pair byte exchange handed to
// ForEachRowPair.
void SwapRowPairs(uint8_t* pImage, int32_t nStep, int32_t nRowBytes, int32_t nHeight) {
    ForEachRowPair(pImage, nStep, nRowBytes, nHeight, SwapRowBytes32);
}

} // namespace level4
} // namespace korlan
