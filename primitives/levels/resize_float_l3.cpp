// The floating-point resize kernels at level 3.
#include <immintrin.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level3 {
#include "primitives/levels/resize_float.inl"
#include "primitives/levels/resize_float_rows.inl"
} // namespace level3
} // namespace korlan
