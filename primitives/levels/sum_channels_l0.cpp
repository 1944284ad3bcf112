// Channel sums at level 0: the shared SSE2 kernels.
#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level0 {
#include "primitives/levels/sum_channels_sse2.inl"
} // namespace level0
} // namespace korlan
