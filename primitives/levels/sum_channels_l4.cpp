// Channel sums at level 4: the tiled kernel in AVX2.
#include <immintrin.h>
#include <stdint.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level4 {
namespace {

inline __m256i KeepLowWords(__m256i v) { return _mm256_and_si256(v, _mm256_set1_epi32(0xFFFF)); }
inline void StoreThreeDoubles(double* p, __m256d v) { _mm256_maskstore_pd(p, _mm256_setr_epi64x(-1, -1, -1, 0), v); }

} // namespace

#include "primitives/levels/sum_channels_avx2.inl"
} // namespace level4
} // namespace korlan
