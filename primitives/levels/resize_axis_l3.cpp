// Resize record building and exact floors at level 3.
#include <immintrin.h>
#include <string.h>

#include "primitives/resize_fixed_point.h"
#include "primitives/resize_levels.h"

namespace korlan {
namespace level3 {
#include "primitives/levels/resize_axis.inl"
} // namespace level3
} // namespace korlan
