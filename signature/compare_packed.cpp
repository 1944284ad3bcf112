#include "signature/compare_packed.h"

#include <emmintrin.h>

#include <new>

namespace korlan {

std::unique_ptr<SPackedSecond[]> PackMeans(const SCompareInput& input) {
    std::unique_ptr<SPackedSecond[]> packed(new (std::nothrow) SPackedSecond[input.nSeconds]());
    if (!packed) return nullptr;
    for (int64_t s = 0; s < input.nSeconds; ++s) {
        if (input.pnCount[s] == 0) continue;
        int16_t* pnOut = packed[s].anValue;
        for (int32_t ch = 0; ch < kMeanChannels; ++ch) {
            const int32_t* pnIn = input.apnMean[ch] + s * kCellsPerSecond;
            for (int32_t c = 0; c < kCellsPerSecond; ++c) {
                const int32_t nValue = pnIn[c];
                if (nValue < -kPackedMeanLimit || nValue >= kPackedMeanLimit) return nullptr;
                *pnOut++ = static_cast<int16_t>(nValue);
            }
        }
    }
    return packed;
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
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(d0, d0));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(d1, d1));
    }
    __m128i acc = _mm_add_epi32(acc0, acc1);
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(acc);
}

} // namespace korlan
