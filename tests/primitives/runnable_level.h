// The highest processor level this machine can run, for tests and benchmarks that call
// every level's variant directly.
#pragma once

#include <cstdint>

#include "primitives/cpu_features.h"

namespace korlan {

inline int32_t HighestRunnableLevel() {
    CpuFeatureMask detected = 0;
    DetectCpuFeatures(&detected);
    int32_t nLevel = 0;
    CpuFeatureMask enabled = 0;
    ChooseCpuLevel(detected, detected, &nLevel, &enabled);
    return nLevel;
}

} // namespace korlan
