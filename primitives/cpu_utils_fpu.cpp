/*
 * Reads and writes the calling thread's floating-point control state: MXCSR through
 * _mm_getcsr/_mm_setcsr, and the x87 control and status words through inline asm. Every MXCSR
 * write passes through WriteMxcsr, which keeps only the bits that MXCSR_MASK in an FXSAVE area
 * allows, and that mask is looked up once. The read-modify-write entries return the old value so
 * it can be restored, and leave the choice of whether to write to the Next* functions, which work
 * on plain values. The x87 words map to and from the header's flag encoding: exceptions bit by
 * bit, rounding by a shift of 2, and precision and infinity field by field.
 */
#include "primitives/cpu_utils_fpu.h"

#include <xmmintrin.h>

#include <atomic>
#include <cstring>

namespace korlan {

namespace {

// x87 control word fields.
constexpr uint16_t kCwRoundShift = 2; // bits 10-11 to flag bits 8-9
constexpr uint16_t kCwPrecision = 0x300, kCwPrecision53 = 0x200;
constexpr uint16_t kCwInfinity = 0x1000;
constexpr uint16_t kFpuExceptionBits = 0x3F;

// Exception bit i of the x87 control (mask) and status (flag) words, in the flag encoding.
constexpr uint32_t kExceptionFlags[6] = {FPU_FLAG_INVALID,  FPU_FLAG_DENORMAL,  FPU_FLAG_ZERO_DIVIDE,
                                         FPU_FLAG_OVERFLOW, FPU_FLAG_UNDERFLOW, FPU_FLAG_INEXACT};

// Bit i maps to kExceptionFlags[i], and bits from 6 upward are ignored; for example 0x05 (bits 0
// and 2) gives FPU_FLAG_INVALID | FPU_FLAG_ZERO_DIVIDE = 0x18.
uint32_t ExceptionBitsToFlags(uint16_t nWord) {
    uint32_t nFlags = 0;
    for (int i = 0; i < 6; ++i)
        if (nWord & (1u << i)) nFlags |= kExceptionFlags[i];
    return nFlags;
}

uint32_t ReadMxcsrMask() {
    // FXSAVE needs a 512-byte operand aligned to 16 bytes; the area is zeroed before the mask at
    // bytes 28-31 is copied out.
    alignas(16) uint8_t abArea[512];
    memset(abArea, 0, sizeof abArea);
    __asm__ volatile("fxsave %0" : "=m"(abArea));
    uint32_t nMask;
    memcpy(&nMask, abArea + 28, sizeof nMask);
    return nMask;
}

// Loading a reserved MXCSR bit faults, so every write keeps to the bits the processor
// accepts. Found once; concurrent first callers compute the same value.
uint32_t WritableMxcsrBits() {
    static std::atomic<uint32_t> s_nBits{0};
    uint32_t n = s_nBits.load(std::memory_order_relaxed);
    // 0 serves as the "not yet found" mark, and WritableMxcsrBitsFor never returns 0, so the mark
    // cannot be taken for a real result.
    if (n == 0) {
        n = WritableMxcsrBitsFor(ReadMxcsrMask());
        s_nBits.store(n, std::memory_order_relaxed);
    }
    return n;
}

// With the fallback 0xFFBF, a request for 0x1FC0 writes 0x1F80, because the DAZ bit 0x40 is
// dropped.
void WriteMxcsr(uint32_t nValue) { _mm_setcsr(nValue & WritableMxcsrBits()); }

uint16_t LoadFpuStatusWord() {
    uint16_t n;
    // FNSTSW can store only to AX or to memory, hence "=am".
    __asm__ volatile("fnstsw %0" : "=am"(n));
    return n;
}

// FNCLEX clears the status word's exception flags without waiting; the memory clobber keeps the
// compiler from moving memory accesses across it.
void ClearFpuExceptions() { __asm__ volatile("fnclex" ::: "memory"); }

} // namespace

uint32_t WritableMxcsrBitsFor(uint32_t nMxcsrMask) {
    // A zero mask field comes from processors that predate it; they accept 0xFFBF.
    return nMxcsrMask ? nMxcsrMask : 0xFFBF;
}

// A zero mask gives 0, and so does the 0xFFBF fallback, which lacks 0x40 as well.
int32_t IsDazSupportedFor(uint32_t nMxcsrMask) { return nMxcsrMask != 0 && (nMxcsrMask & 0x40) ? 1 : 0; }

int32_t IsDazSupported() { return IsDazSupportedFor(ReadMxcsrMask()); }

uint32_t GetMxcsr() { return _mm_getcsr(); }

void SetMxcsr(uint32_t nValue) { WriteMxcsr(nValue); }

uint32_t ResetMxcsr() {
    const uint32_t nOld = _mm_getcsr();
    WriteMxcsr(kMxcsrDefault);
    return nOld;
}

// Only bits under nMask change; old 0x1F80, value 0x6000 and mask 0x6000 write 0x7F80.
uint32_t SetMxcsrBits(uint32_t nValue, uint32_t nMask) {
    const uint32_t nOld = _mm_getcsr();
    WriteMxcsr((nOld & ~nMask) | (nValue & nMask));
    return nOld;
}

bool NextMxcsrRounding(uint32_t nOld, uint32_t nMode, uint32_t* pNew) {
    // Old 0x1F80 with mode 0x2000 yields 0x3F80; a mode equal to the current field means no write.
    if ((nOld & kMxcsrRoundingField) == nMode) return false;
    *pNew = (nOld & ~kMxcsrRoundingField) | nMode;
    return true;
}

uint32_t SetMxcsrRounding(uint32_t nMode) {
    const uint32_t nOld = _mm_getcsr();
    uint32_t nNew;
    if (NextMxcsrRounding(nOld, nMode, &nNew)) WriteMxcsr(nNew);
    return nOld;
}

uint16_t GetFpuControlWord() {
    uint16_t n;
    __asm__ volatile("fnstcw %0" : "=m"(n));
    return n;
}

void SetFpuControlWord(uint16_t nValue) { __asm__ volatile("fldcw %0" : : "m"(nValue) : "memory"); }

uint16_t SetFpuControlBits(uint16_t nValue, uint16_t nMask) {
    const uint16_t nOld = GetFpuControlWord();
    SetFpuControlWord(uint16_t((nOld & ~nMask) | (nValue & nMask)));
    return nOld;
}

bool NextFpuControlWord(uint16_t nOld, uint16_t nValue, uint16_t nMask, uint16_t* pNew) {
    if ((nOld & nMask) == nValue) return false;
    *pNew = uint16_t((nOld & ~nMask) | nValue);
    return true;
}

uint16_t UpdateFpuControlWord(uint16_t nValue, uint16_t nMask) {
    const uint16_t nOld = GetFpuControlWord();
    uint16_t nNew;
    if (NextFpuControlWord(nOld, nValue, nMask, &nNew)) SetFpuControlWord(nNew);
    return nOld;
}

uint16_t GetFpuStatusWord() { return LoadFpuStatusWord(); }

// The status word is read before the clear, since clearing first would lose the flags being
// returned.
uint16_t GetFpuStatusWordAndClear() {
    const uint16_t n = LoadFpuStatusWord();
    ClearFpuExceptions();
    return n;
}

uint32_t FpuStatusWordToFlags(uint16_t nStatusWord) { return ExceptionBitsToFlags(nStatusWord & kFpuExceptionBits); }

uint32_t GetFpuStatusFlags() { return FpuStatusWordToFlags(LoadFpuStatusWord()); }

uint32_t GetFpuStatusFlagsAndClear() { return FpuStatusWordToFlags(GetFpuStatusWordAndClear()); }

uint32_t FpuControlWordToFlags(uint16_t nCw) {
    uint32_t nFlags = ExceptionBitsToFlags(nCw & kFpuExceptionBits);
    // Control-word rounding bits 10-11 land on flag bits 8-9; 0x0C00 (toward zero) becomes 0x300.
    nFlags |= (nCw >> kCwRoundShift) & FPU_FLAG_ROUND_MASK;
    // 0x300 (and the reserved 0x100) read as 64-bit precision.
    const uint16_t nPrecision = nCw & kCwPrecision;
    if (nPrecision == kCwPrecision53)
        nFlags |= FPU_FLAG_PRECISION_53;
    else if (nPrecision == 0)
        nFlags |= FPU_FLAG_PRECISION_24;
    if (nCw & kCwInfinity) nFlags |= FPU_FLAG_INFINITY;
    return nFlags;
}

uint16_t FpuFlagsToControlWord(uint32_t nFlags) {
    uint16_t nCw = 0;
    for (int i = 0; i < 6; ++i)
        if (nFlags & kExceptionFlags[i]) nCw |= uint16_t(1u << i);
    nCw |= uint16_t((nFlags & FPU_FLAG_ROUND_MASK) << kCwRoundShift);
    const uint32_t nPrecision = nFlags & FPU_FLAG_PRECISION_MASK;
    // A precision flag of 0 means 64-bit (field 0x300); any value other than 0 or 53-bit,
    // including both bits set, leaves the field 0 (24-bit).
    if (nPrecision == 0)
        nCw |= kCwPrecision;
    else if (nPrecision == FPU_FLAG_PRECISION_53)
        nCw |= kCwPrecision53;
    if (nFlags & FPU_FLAG_INFINITY) nCw |= kCwInfinity;
    return nCw;
}

// Unlike the other setters it returns the new flags, and control-word bits outside the encoding
// are written back as 0.
uint32_t SetFpuControlFlags(uint32_t nValue, uint32_t nMask) {
    const uint32_t nOldFlags = FpuControlWordToFlags(GetFpuControlWord());
    const uint32_t nNewFlags = (nValue & nMask) | (nOldFlags & ~nMask);
    SetFpuControlWord(FpuFlagsToControlWord(nNewFlags));
    return nNewFlags;
}

namespace {
constexpr uint64_t kDoubleExponent = 0x7FF0000000000000ull;
constexpr uint64_t kDoubleFraction = 0x000FFFFFFFFFFFFFull;

uint64_t DoubleBits(double d) {
    uint64_t n;
    memcpy(&n, &d, sizeof n);
    return n;
}
} // namespace

// An all-ones exponent with a zero fraction is infinity, so it gives 0 here.
int32_t IsNanDouble(double d) {
    const uint64_t n = DoubleBits(d);
    return (n & kDoubleExponent) == kDoubleExponent && (n & kDoubleFraction) != 0 ? 1 : 0;
}

// An all-ones exponent means NaN or infinity, so both count as not finite.
int32_t IsFiniteDouble(double d) { return (DoubleBits(d) & kDoubleExponent) == kDoubleExponent ? 0 : 1; }

} // namespace korlan
