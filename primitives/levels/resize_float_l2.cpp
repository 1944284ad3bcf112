// The floating-point resize kernels at level 2.
#include <immintrin.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level2 {
#include "primitives/levels/resize_float.inl"
#include "primitives/levels/resize_float_rows.inl"
} // namespace level2
} // namespace korlan
