/*
 * Packs the 32-bit mean cells of signature seconds into int16 and sums the squared differences of
 * two packed seconds with SSE2. The sums stay exact only for seconds that PackSeconds accepted.
 */
#include "signature/compare_packed.h"

#include <emmintrin.h>

namespace korlan {
namespace {

// All ones in the lanes of v below vMin or above vMax.
__m128i OutsideRange(__m128i v, __m128i vMin, __m128i vMax) {
    // Signed compares on both bounds, so each lane is either all ones or all zeros.
    return _mm_or_si128(_mm_cmpgt_epi32(vMin, v), _mm_cmpgt_epi32(v, vMax));
}

} // namespace

bool PackSeconds(const SCompareInput& input, int64_t nFirst, int64_t nCount, SPackedSecond* pOut) {
    const __m128i vMin = _mm_set1_epi32(-kPackedMeanLimit);
    const __m128i vMax = _mm_set1_epi32(kPackedMeanLimit - 1);
    __m128i vOutside = _mm_setzero_si128();
    for (int64_t s = nFirst; s < nFirst + nCount; ++s) {
        __m128i* pPacked = reinterpret_cast<__m128i*>((pOut++)->anValue);
        // A second without frames is stored as zeros, and its cells are never read.
        if (input.pnCount[s] == 0) {
            for (int32_t i = 0; i < kPackedValuesPerSecond / 8; ++i) _mm_store_si128(pPacked + i, _mm_setzero_si128());
            continue;
        }
        for (int32_t ch = 0; ch < kMeanChannels; ++ch) {
            const __m128i* pIn = reinterpret_cast<const __m128i*>(input.apnMean[ch] + s * kCellsPerPicture);
            // Each step packs two vectors of four cells into eight int16 values; each channel's
            // cells follow the previous channel's.
            for (int32_t i = 0; i < kCellsPerPicture / 4; i += 2) {
                const __m128i v0 = _mm_loadu_si128(pIn + i);
                const __m128i v1 = _mm_loadu_si128(pIn + i + 1);
                vOutside = _mm_or_si128(vOutside, OutsideRange(v0, vMin, vMax));
                vOutside = _mm_or_si128(vOutside, OutsideRange(v1, vMin, vMax));
                // Saturation only alters values outside the range, which fail the packing.
                _mm_store_si128(pPacked++, _mm_packs_epi32(v0, v1));
            }
        }
    }
    // The flags accumulate across every second, so a single out-of-range cell fails the whole
    // call, even though every slot was written.
    return _mm_movemask_epi8(vOutside) == 0;
}

int32_t SumSquaredDifferences(const SPackedSecond& a, const SPackedSecond& b) {
    const __m128i* pA = reinterpret_cast<const __m128i*>(a.anValue);
    const __m128i* pB = reinterpret_cast<const __m128i*>(b.anValue);
    // Differences fit int16 and each lane's share of the total stays below 2^31 (see header).
    __m128i acc0 = _mm_setzero_si128();
    __m128i acc1 = _mm_setzero_si128();
    for (int32_t i = 0; i < kPackedValuesPerSecond / 8; i += 2) {
        const __m128i d0 = _mm_sub_epi16(_mm_load_si128(pA + i), _mm_load_si128(pB + i));
        const __m128i d1 = _mm_sub_epi16(_mm_load_si128(pA + i + 1), _mm_load_si128(pB + i + 1));
        // madd squares the int16 differences and adds adjacent pairs into int32 lanes.
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(d0, d0));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(d1, d1));
    }
    __m128i acc = _mm_add_epi32(acc0, acc1);
    // Swapping halves and then neighbours leaves the four-lane total in every lane; lane 0 is
    // returned.
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(acc);
}

} // namespace korlan
