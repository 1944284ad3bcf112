// Mirror block routines of level 0 (SSE2).
#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

#define KORLAN_MIRROR_ALIGNED_ROW_MOVES 1

namespace korlan {
namespace level0 {
#include "primitives/levels/mirror_common.inl"
#include "primitives/levels/mirror_sse.inl"
} // namespace level0
} // namespace korlan
