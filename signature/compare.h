// Comparison of two signature blobs over time shifts.
#pragma once

#include <cstdint>

namespace korlan {

/// Score of two signature blobs: the lowest, over the shifts d in [-nMaxShift, nMaxShift], of
/// the average over paired seconds (second l of A against second l + d of B, both with frames)
/// of the 192 squared mean differences / 1600. 10000.0 when no shift pairs a second. Reads only
/// the mean planes and the frame counts; bytes beyond the last whole second are ignored.
double CompareSignatures(const int32_t* pA, int32_t cbA, const int32_t* pB, int32_t cbB, int32_t nMaxShift);

} // namespace korlan
