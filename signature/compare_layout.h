// Where the comparison finds its inputs in a signature blob.
#pragma once

#include <cstdint>

namespace korlan {

constexpr int32_t kCellsPerSecond = 64;
constexpr int32_t kMeanChannels = 3;

/// The parts of one blob that the comparison reads.
struct SCompareInput {
    const int32_t* apnMean[kMeanChannels]; // red, green, blue mean planes
    const int32_t* pnCount;                // frame counts, one per second
    int64_t nSeconds;
};

} // namespace korlan
