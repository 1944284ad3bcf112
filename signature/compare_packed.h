// The fast form of the comparison's inputs: the 192 mean values of each second packed as int16.
//
// When every mean value of the seconds that hold frames lies in [-1024, 1023] (computed
// signatures hold 0 to 255), a difference is at most 2047 in magnitude and a second's total of
// 192 squares at most 192 x 2047^2 < 2^31. Every partial sum the plain double loop forms is
// then an integer below 2^53, hence exact, so the order of the additions cannot change a bit:
// the total can be summed in 32-bit integer lanes, in any order, and converted once.
#pragma once

#include <cstdint>

#include "signature/compare_input.h"

namespace korlan {

constexpr int32_t kPackedMeanLimit = 1024;
constexpr int32_t kPackedValuesPerSecond = kMeanChannels * kCellsPerPicture;

/// One second's mean values: red cells 0-63, green cells 0-63, blue cells 0-63.
struct alignas(16) SPackedSecond {
    int16_t anValue[kPackedValuesPerSecond];
};

/// Packs seconds nFirst to nFirst + nCount - 1 of an input into pOut[0 ... nCount - 1].
/// Seconds without frames are never paired and are packed as zeros. Returns false when a
/// second with frames holds a value outside [-kPackedMeanLimit, kPackedMeanLimit): the packed
/// comparison would not be exact for it.
bool PackSeconds(const SCompareInput& input, int64_t nFirst, int64_t nCount, SPackedSecond* pOut);

/// Sum of the 192 squared differences of two packed seconds.
int32_t SumSquaredDifferences(const SPackedSecond& a, const SPackedSecond& b);

} // namespace korlan
