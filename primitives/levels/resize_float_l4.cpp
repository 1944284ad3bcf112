// The floating-point resize kernels at level 4.
#include <immintrin.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"

namespace korlan {
namespace level4 {
#include "primitives/levels/resize_float.inl"
#include "primitives/levels/resize_float_rows.inl"
} // namespace level4
} // namespace korlan
