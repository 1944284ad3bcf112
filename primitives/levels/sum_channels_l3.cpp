// Channel sums at level 3: the shared SSE2 kernels.
#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level3 {
#include "primitives/levels/sum_channels_sse2.inl"
} // namespace level3
} // namespace korlan
