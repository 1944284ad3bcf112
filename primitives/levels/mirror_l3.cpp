// Mirror block routines of level 3 (AVX: the level 2 code in the AVX encoding).
#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

#define KORLAN_MIRROR_ALIGNED_ROW_MOVES 0

namespace korlan {
namespace level3 {
#include "primitives/levels/mirror_common.inl"
#include "primitives/levels/mirror_sse.inl"
} // namespace level3
} // namespace korlan
