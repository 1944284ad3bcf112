// Resize record building and exact floors at level 1.
#include <immintrin.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"
#include "primitives/resize.h"
#include "primitives/resize_fixed_point.h"

namespace korlan {
namespace level1 {
#include "primitives/levels/resize_axis.inl"
} // namespace level1
} // namespace korlan
