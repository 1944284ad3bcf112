// Channel sums at level 1: the shared SSE2 kernels.
#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level1 {
#include "primitives/levels/sum_channels_sse2.inl"
} // namespace level1
} // namespace korlan
