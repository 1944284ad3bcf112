/*
 * Holds the run flag and the two exports that set it; each stores with relaxed order and returns
 * 0.
 */
#include "signature/run_flag.h"

#include "Korlan.h"
#include "signature/export_guard.h"

namespace korlan {

// Starts at 1, so computations run until the first SignVideoDisable.
std::atomic<int32_t> g_bEnabled{1};

} // namespace korlan

extern "C" {

KORLAN_API int32_t KORLAN_CALL SignVideoEnable(void) {
    return korlan::GuardExport(0, [] {
        korlan::g_bEnabled.store(1, std::memory_order_relaxed);
        return 0;
    });
}

KORLAN_API int32_t KORLAN_CALL SignVideoDisable(void) {
    return korlan::GuardExport(0, [] {
        korlan::g_bEnabled.store(0, std::memory_order_relaxed);
        return 0;
    });
}

} // extern "C"
