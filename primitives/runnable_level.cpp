#include "primitives/runnable_level.h"

#include "primitives/cpu_features.h"

namespace korlan {

// The level the dispatch would choose when every detected feature is requested.
int32_t HighestRunnableLevel() {
    CpuFeatureMask detected = 0;
    DetectCpuFeatures(&detected);
    int32_t nLevel = 0;
    CpuFeatureMask enabled = 0;
    ChooseCpuLevel(detected, detected, &nLevel, &enabled);
    return nLevel;
}

} // namespace korlan
