// The fixed-point formats of the Q14 resize, shared by the record builder, the row kernels of
// every level and the border rules. Constants only: the level units include this header.
#pragma once

#include <stdint.h>

namespace korlan {

/// Weights carry 14 fraction bits: 1.0 is 16384, the largest power of two that fits the signed
/// 16-bit lanes the row kernels multiply-add.
constexpr int32_t kQ14Bits = 14;
constexpr int32_t kQ14One = 1 << kQ14Bits;
/// Half of 1.0 (8192): the border rules' rounding adds it.
constexpr int32_t kQ14Half = kQ14One / 2;

/// The horizontal pass drops 8 of the 14 fraction bits of byte x weight, rounding (+128): its
/// values keep 6 (64 times the blend), so 255 becomes 16320 and fits a signed 16-bit lane.
constexpr int32_t kHorizontalShift = 8;
constexpr int32_t kHorizontalRound = 1 << (kHorizontalShift - 1);
constexpr int32_t kIntermediateBits = kQ14Bits - kHorizontalShift;

/// The vertical pass brings 6 + 14 = 20 fraction bits back to a byte, rounding (+524288): at
/// most 16320 x 16384 + 524288, below 2^31, so signed 32-bit lanes hold every sum.
constexpr int32_t kVerticalShift = kIntermediateBits + kQ14Bits;
constexpr int32_t kVerticalRound = 1 << (kVerticalShift - 1);

} // namespace korlan
