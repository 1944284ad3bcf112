// Where the comparison finds its inputs in a signature blob.
#pragma once

#include <cstdint>

namespace korlan {

constexpr double kNoPairingScore = 10000.0;
constexpr int32_t kCellsPerSecond = 64;
constexpr int32_t kMeanChannels = 3;

/// The parts of one blob that the comparison reads.
struct SCompareInput {
    const int32_t* apnMean[kMeanChannels]; // red, green, blue mean planes
    const int32_t* pnCount;                // frame counts, one per second
    int64_t nSeconds;
};

/// The second l of A and l + nShift of B, over every l where both exist.
struct SShiftRange {
    int64_t nFirst;
    int64_t nEnd; // one past the last
};

inline SShiftRange PairedSecondsAt(int64_t nShift, int64_t nSecondsA, int64_t nSecondsB) {
    const int64_t nFirst = nShift < 0 ? -nShift : 0;
    const int64_t nEnd = nSecondsB - nShift < nSecondsA ? nSecondsB - nShift : nSecondsA;
    return {nFirst, nEnd};
}

/// Score of one shift from its sum of second totals (each already scaled by 1/16).
inline double ShiftScore(double dSum, int64_t nPairs) { return (dSum / 100.0) / static_cast<double>(nPairs); }

} // namespace korlan
