// Mirror block routines of level 1 (SSSE3).
#include <tmmintrin.h>
#include <stdint.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

#define KORLAN_MIRROR_ALIGNED_ROW_MOVES 1

namespace korlan {
namespace level1 {
#include "primitives/levels/mirror_common.inl"
#include "primitives/levels/mirror_sse.inl"
} // namespace level1
} // namespace korlan
