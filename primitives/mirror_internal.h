// The mirror's dispatch tables, for the entries and for tests that call one level directly
// (slot level + 1).
#pragma once

#include <cstdint>

#include "primitives/dispatch.h"
#include "primitives/image_types.h"

namespace korlan {

typedef ImageStatus (*MirrorFn)(uint8_t* pImage, int32_t nStep, SImageSize size, int32_t nAxis);

extern const MirrorFn g_apfnMirrorImageInPlace[kDispatchSlots];
extern const MirrorFn g_apfnMirrorGrayImageInPlace[kDispatchSlots];

} // namespace korlan
