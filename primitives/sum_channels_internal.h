// Dispatch table of SumImageChannels and the level kernels behind it, for tests and
// benchmarks that run a given level.
#pragma once

#include <cstdint>

#include "primitives/dispatch.h"
#include "primitives/image_types.h"
#include "primitives/levels/level_kernels.h"

namespace korlan {

typedef ImageStatus (*SumImageChannelsFn)(const uint8_t* pSrc, int32_t nStep, SImageSize roi, double* adSum);

/// Slot 0: initialisation path; slot N + 1: level N (argument checks, then its kernel).
extern const SumImageChannelsFn g_apfnSumImageChannels[kDispatchSlots];

} // namespace korlan
