// Resize row kernels at level 2: 16-bit multiply-add, four pixels or eight values per step.
#include <immintrin.h>
#include <string.h>

#include "primitives/levels/level_kernels.h"
#include "primitives/resize_fixed_point.h"

namespace korlan {
namespace level2 {
#include "primitives/levels/resize_rows_scalar.inl"
#include "primitives/levels/resize_rows_sse.inl"
#include "primitives/levels/resize_rows_quad.inl"
#include "primitives/levels/resize_rows_madd.inl"
} // namespace level2
} // namespace korlan
