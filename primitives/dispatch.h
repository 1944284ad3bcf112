// Run-time dispatch of the primitives over the six processor levels.
//
// Every entry has a table of eight functions: its initialisation path, the variants of
// levels 0 to 5 and a null end. A call takes slot g_nCpuLevel + 1, so while the level is
// still unset (-1) it lands on the initialisation path, which chooses the level once for
// the whole process and then forwards the very same call.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "primitives/image_types.h"

namespace korlan {

constexpr int kDispatchSlots = 8;
static_assert(kDispatchSlots == kCpuLevelCount + 2, "the initialisation path, one slot per level, the null end");

/// The chosen level; -1 until the first call of any primitive. Published with release
/// order by InitCpuDispatch, read with acquire order by the entries.
extern std::atomic<int32_t> g_nCpuLevel;

/// Detects the processor, chooses the level and stores it. Returns the level choice's status.
ImageStatus InitCpuDispatch();

/// Runs InitCpuDispatch once per process; concurrent first callers wait until it is done.
void EnsureCpuDispatch();

inline int32_t LoadCpuLevel() { return g_nCpuLevel.load(std::memory_order_acquire); }

/// Calls the slot of the current level (the initialisation path while the level is unset).
template <typename R, typename... A, typename... P>
inline R CallDispatched(R (*const (&apfnTable)[kDispatchSlots])(A...), P&&... args) {
    return apfnTable[LoadCpuLevel() + 1](std::forward<P>(args)...);
}

/// The initialisation path of an entry whose table is apfnTable: chooses the level, then
/// dispatches the same arguments again.
template <typename Fn, const Fn (&apfnTable)[kDispatchSlots]>
struct SDispatchInit;

template <typename R, typename... A, R (*const (&apfnTable)[kDispatchSlots])(A...)>
struct SDispatchInit<R (*)(A...), apfnTable> {
    static R Call(A... args) {
        EnsureCpuDispatch();
        return apfnTable[LoadCpuLevel() + 1](args...);
    }
};

/// Defines the dispatch table `table` (type Fn[kDispatchSlots], declared beforehand): the
/// initialisation path, then Variant<0> to Variant<5> for the six levels, then the null end.
/// Variant is a function template, or a constant template, taking the level.
#define KORLAN_DISPATCH_TABLE(Fn, table, Variant)                     \
    const Fn table[kDispatchSlots] = {SDispatchInit<Fn, table>::Call, \
                                      Variant<0>,                     \
                                      Variant<1>,                     \
                                      Variant<2>,                     \
                                      Variant<3>,                     \
                                      Variant<4>,                     \
                                      Variant<5>,                     \
                                      nullptr}

} // namespace korlan
