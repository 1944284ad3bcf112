// The highest processor level the running processor supports, for tests and benchmarks that
// run every level and skip the rest.
#pragma once

#include "primitives/cpu_features.h"

namespace korlan {

inline int32_t HighestSupportedLevel() {
    CpuFeatureMask detected = 0;
    DetectCpuFeatures(&detected);
    int32_t nLevel = 0;
    CpuFeatureMask enabled = 0;
    ChooseCpuLevel(detected, detected, &nLevel, &enabled);
    return nLevel;
}

} // namespace korlan
