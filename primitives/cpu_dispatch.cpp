/*
 * Sets the process-wide processor level once, from the features detected on the running processor;
 * g_nCpuLevel holds -1 until then.
 */
#include <mutex>

#include "primitives/cpu_features.h"
#include "primitives/dispatch.h"

namespace korlan {

std::atomic<int32_t> g_nCpuLevel{-1};

ImageStatus InitCpuDispatch() {
    CpuFeatureMask mask = 0;
    GetCpuFeatures(&mask, nullptr);
    int32_t nLevel = 0;
    const ImageStatus status = SelectCpuLevel(mask, &nLevel);
    g_nCpuLevel.store(nLevel, std::memory_order_release);
    return status;
}

void EnsureCpuDispatch() {
    static std::once_flag s_once;
    // The status of the choice is dropped.
    std::call_once(s_once, [] { InitCpuDispatch(); });
}

} // namespace korlan
