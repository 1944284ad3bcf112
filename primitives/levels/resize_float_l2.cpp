// The floating-point resize path at level 2.
#include <immintrin.h>
#include <string.h>

#include "primitives/resize.h"
#include "primitives/resize_float_levels.h"

namespace korlan {
namespace level2 {
#include "primitives/levels/resize_float.inl"
#include "primitives/levels/resize_float_rows.inl"
#include "primitives/levels/resize_float_tile.inl"
} // namespace level2
} // namespace korlan
