// Floating-point control state of the calling thread: the SSE control register MXCSR, the
// x87 control and status words, and double classification. Nothing in the library calls
// these; its own floating-point code relies on the default state (round to nearest).
#pragma once

#include <cstdint>

namespace korlan {

/// MXCSR with every exception masked, rounding to nearest, FTZ and DAZ off, flags clear.
constexpr uint32_t kMxcsrDefault = 0x1F80;
constexpr uint32_t kMxcsrRoundingField = 0x6000;

/// Flag encoding of the x87 state (one word for control and status alike). In the control
/// direction a set exception flag means masked; in the status direction, occurred.
enum : uint32_t {
    FPU_FLAG_INEXACT = 0x1,
    FPU_FLAG_UNDERFLOW = 0x2,
    FPU_FLAG_OVERFLOW = 0x4,
    FPU_FLAG_ZERO_DIVIDE = 0x8,
    FPU_FLAG_INVALID = 0x10,
    FPU_FLAG_DENORMAL = 0x80000,
    FPU_FLAG_ROUND_MASK = 0x300,       ///< 0 nearest, 0x100 down, 0x200 up, 0x300 toward zero
    FPU_FLAG_PRECISION_MASK = 0x30000, ///< 0 64-bit, 0x10000 53-bit, 0x20000 24-bit
    FPU_FLAG_PRECISION_53 = 0x10000,
    FPU_FLAG_PRECISION_24 = 0x20000,
    FPU_FLAG_INFINITY = 0x40000,
};

uint32_t GetMxcsr();
void SetMxcsr(uint32_t nValue);
uint32_t ResetMxcsr();
uint32_t SetMxcsrBits(uint32_t nValue, uint32_t nMask);
/// nMode is 0, 0x2000, 0x4000 or 0x6000 (the rounding field in place); writes only on a change.
uint32_t SetMxcsrRounding(uint32_t nMode);

uint16_t GetFpuControlWord();
void SetFpuControlWord(uint16_t nValue);
uint16_t SetFpuControlBits(uint16_t nValue, uint16_t nMask);
/// Loads a new control word only when (old AND nMask) differs from nValue.
uint16_t UpdateFpuControlWord(uint16_t nValue, uint16_t nMask);
uint16_t GetFpuStatusWord();
uint16_t GetFpuStatusWordAndClear();
uint32_t GetFpuStatusFlags();
uint32_t GetFpuStatusFlagsAndClear();
/// Merges nValue under nMask (flag encoding) into the control state; returns the new flags.
uint32_t SetFpuControlFlags(uint32_t nValue, uint32_t nMask);

int32_t IsNanDouble(double d);
int32_t IsFiniteDouble(double d);
/// 1 when the processor can set MXCSR's denormals-are-zero bit.
int32_t IsDazSupported();

// The decisions above on plain values.
uint32_t FpuControlWordToFlags(uint16_t nControlWord);
/// Bits outside the encoding come out as 0.
uint16_t FpuFlagsToControlWord(uint32_t nFlags);
uint32_t FpuStatusWordToFlags(uint16_t nStatusWord);
/// True when a write is needed; then *pNew is the value to write.
bool NextMxcsrRounding(uint32_t nOld, uint32_t nMode, uint32_t* pNew);
bool NextFpuControlWord(uint16_t nOld, uint16_t nValue, uint16_t nMask, uint16_t* pNew);
/// The MXCSR_MASK field of an FXSAVE area (bytes 28-31) decides DAZ support.
int32_t IsDazSupportedFor(uint32_t nMxcsrMask);
/// The MXCSR bits a processor with this MXCSR_MASK accepts (0 stands for 0xFFBF).
uint32_t WritableMxcsrBitsFor(uint32_t nMxcsrMask);

} // namespace korlan
