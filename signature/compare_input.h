// The parts of a signature blob that the comparison reads.
#pragma once

#include <cstdint>

#include "signature/blob_layout.h"

namespace korlan {

constexpr int32_t kMeanChannels = 3;

/// The mean planes and frame counts of one blob.
struct SCompareInput {
    const int32_t* apnMean[kMeanChannels]; // red, green, blue mean planes
    const int32_t* pnCount;                // frame counts, one per second
    int64_t nSeconds;
};

} // namespace korlan
