// Channel sums at level 5: the tiled kernel of level 4 in AVX-512 encodings on 256-bit
// registers, selecting words and output lanes with mask registers (no 512-bit operation).
#include <immintrin.h>
#include <stdint.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level5 {
namespace {

inline __m256i KeepLowWords(__m256i v) { return _mm256_maskz_mov_epi16(0x5555, v); }
inline void StoreThreeDoubles(double* p, __m256d v) { _mm256_mask_storeu_pd(p, 0x7, v); }

} // namespace

#include "primitives/levels/sum_channels_avx2.inl"
} // namespace level5
} // namespace korlan
