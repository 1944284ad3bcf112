// 64-byte-aligned blocks for the primitives' records and work buffers.
#pragma once

#include <cstdint>

namespace korlan {

/// A block of nSize bytes starting on a 64-byte boundary, or null when nSize is 0 or less,
/// when nSize + 72 would pass 2147483647, or when the heap is exhausted. Not initialised.
void* AllocAligned(int32_t nSize);

/// Releases a block from AllocAligned; null is ignored.
void FreeAligned(void* p);

} // namespace korlan
