// Mirror block routines of level 2 (SSE4.2).
#include <nmmintrin.h>
#include <stdint.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

#define KORLAN_MIRROR_ALIGNED_ROW_MOVES 0

namespace korlan {
namespace level2 {
#include "primitives/levels/mirror_common.inl"
#include "primitives/levels/mirror_sse.inl"
} // namespace level2
} // namespace korlan
