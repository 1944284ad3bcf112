// Call point of the floating-point weight path.
#include "primitives/resize_float.h"

namespace korlan {

// The floating-point arithmetic is not built yet: until it is, every record that selects it
// is refused like one without float tables, before anything is written.
ImageStatus ResizeLinearTileFloat(CpuLevel, const uint8_t*, int32_t, uint8_t*, int32_t, SImagePoint, SImageSize,
                                  int32_t, const uint8_t*, const SResizeSpec*, uint8_t*) {
    return IMG_ERR_BAD_SPEC;
}

} // namespace korlan
