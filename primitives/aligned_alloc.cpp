#include "primitives/aligned_alloc.h"

#include <cstdlib>
#include <cstring>

#include "primitives/aligned_alloc_internal.h"

namespace korlan {

namespace {

// One implementation serves every level: the slots differ only so that the first call
// of either entry also chooses the processor level.
void* AllocAlignedAnyLevel(int32_t nSize) {
    if (nSize <= 0 || nSize > INT32_MAX - kAlignedAllocOverhead) return nullptr;
    void* pBlock = std::malloc(size_t(nSize) + kAlignedAllocOverhead);
    if (!pBlock) return nullptr;
    // The first multiple of 64 at least 8 bytes in, so the saved pointer fits below it.
    const uintptr_t nAligned = (uintptr_t(pBlock) + kAlignedAllocOverhead - 1) & ~uintptr_t(63);
    void* pAligned = reinterpret_cast<void*>(nAligned);
    std::memcpy(static_cast<char*>(pAligned) - sizeof(void*), &pBlock, sizeof(void*));
    return pAligned;
}

void FreeAlignedAnyLevel(void* p) {
    if (!p) return;
    void* pBlock;
    std::memcpy(&pBlock, static_cast<char*>(p) - sizeof(void*), sizeof(void*));
    std::free(pBlock);
}

template <int nLevel>
constexpr AllocAlignedFn kAllocAlignedAt = AllocAlignedAnyLevel;
template <int nLevel>
constexpr FreeAlignedFn kFreeAlignedAt = FreeAlignedAnyLevel;

} // namespace

KORLAN_DISPATCH_TABLE(AllocAlignedFn, g_apfnAllocAligned, kAllocAlignedAt);
KORLAN_DISPATCH_TABLE(FreeAlignedFn, g_apfnFreeAligned, kFreeAlignedAt);

void* AllocAligned(int32_t nSize) { return CallDispatched(g_apfnAllocAligned, nSize); }

void FreeAligned(void* p) { CallDispatched(g_apfnFreeAligned, p); }

} // namespace korlan
