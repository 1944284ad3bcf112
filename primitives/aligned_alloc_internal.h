// Dispatch tables of AllocAligned and FreeAligned, for tests that call a level's slot.
#pragma once

#include <cstdint>

#include "primitives/dispatch.h"

namespace korlan {

typedef void* (*AllocAlignedFn)(int32_t nSize);
typedef void (*FreeAlignedFn)(void* p);

extern const AllocAlignedFn g_apfnAllocAligned[kDispatchSlots];
extern const FreeAlignedFn g_apfnFreeAligned[kDispatchSlots];

/// Bytes taken from the allocator beyond the requested size: 64 for the alignment and 8 for
/// the saved pointer.
constexpr int32_t kAlignedAllocOverhead = 72;

} // namespace korlan
