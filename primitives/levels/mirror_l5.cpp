// Mirror reversal routines of level 5 (AVX-512 encodings); rows are swapped by level 4's routine.
#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level5 {
#include "primitives/levels/mirror_common.inl"

static inline __m256i SwapLanes256(__m256i v) { return _mm256_shuffle_i64x2(v, v, 0x01); }

// 0xFE: a | b | c in one three-input logic operation.
static inline __m128i Or3(__m128i a, __m128i b, __m128i c) { return _mm_ternarylogic_epi32(a, b, c, 0xFE); }

#include "primitives/levels/mirror_avx.inl"

} // namespace level5
} // namespace korlan
