#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "primitives/cpu_utils_fpu.h"

namespace korlan {
namespace {

// Every test that changes the floating-point state runs here: the x87 environment (control
// and status words) is saved with the C library, MXCSR with the intrinsics (mingw's fegetenv
// leaves it out), and both are put back after.
class FpStateTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fegetenv(&m_Saved), 0);
        m_nSavedMxcsr = _mm_getcsr();
    }
    void TearDown() override {
        fesetenv(&m_Saved);
        _mm_setcsr(m_nSavedMxcsr);
        fenv_t now;
        fegetenv(&now);
        EXPECT_EQ(_mm_getcsr(), m_nSavedMxcsr);
        EXPECT_EQ(now.__control_word, m_Saved.__control_word);
    }
    fenv_t m_Saved;
    unsigned int m_nSavedMxcsr = 0;
};

// Single-precision division under the current MXCSR state; the volatile result keeps the
// division even when the caller only wants its flags.
float DivideFloat(float a, float b) {
    volatile float va = a, vb = b;
    volatile float q = va / vb;
    return q;
}

// x87 division under the current control word.
long double DivideX87(long double a, long double b) {
    volatile long double va = a, vb = b;
    volatile long double q = va / vb;
    return q;
}

// The x87 control word's bit 6 always reads as 1, whatever was loaded.
constexpr uint16_t kCwReadAsOne = 0x40;

struct SFlagCase {
    uint16_t nControlWord;
    uint32_t nFlags;
};

TEST(FpuFlagEncoding, ControlWordToFlags) {
    const SFlagCase aCases[] = {
        {0x0301, FPU_FLAG_INVALID},
        {0x0302, FPU_FLAG_DENORMAL},
        {0x0304, FPU_FLAG_ZERO_DIVIDE},
        {0x0308, FPU_FLAG_OVERFLOW},
        {0x0310, FPU_FLAG_UNDERFLOW},
        {0x0320, FPU_FLAG_INEXACT},
        {0x037F, 0x8001F},                       // the default word: all masked, 64-bit precision, nearest
        {0x0400, 0x100 | FPU_FLAG_PRECISION_24}, // round down; precision field 0 is 24-bit
        {0x0800 | 0x300, 0x200},                 // round up
        {0x0C00 | 0x200, 0x300 | FPU_FLAG_PRECISION_53},
        {0x0100, 0}, // the reserved precision value reads as 64-bit
        {0x1300, FPU_FLAG_INFINITY},
        {0xE0C0 | 0x300, 0}, // bits outside the encoding are ignored
    };
    for (const SFlagCase& c : aCases)
        EXPECT_EQ(FpuControlWordToFlags(c.nControlWord), c.nFlags) << std::hex << c.nControlWord;
}

TEST(FpuFlagEncoding, FlagsToControlWord) {
    const SFlagCase aCases[] = {
        {0x0300, 0}, // 64-bit precision
        {0x0200, FPU_FLAG_PRECISION_53},
        {0x0000, FPU_FLAG_PRECISION_24},
        {0x0000, FPU_FLAG_PRECISION_MASK}, // both precision bits: 24-bit as well
        {0x033F, 0x8001F},
        {0x0F00, FPU_FLAG_ROUND_MASK},
        {0x1300, FPU_FLAG_INFINITY},
        {0x0300, 0x80000000u | 0x400 | 0x800 | 0x20}, // 0x20 etc. name nothing
    };
    for (const SFlagCase& c : aCases)
        EXPECT_EQ(FpuFlagsToControlWord(c.nFlags), c.nControlWord) << std::hex << c.nFlags;
}

TEST(FpuFlagEncoding, EveryEncodableControlWordSurvivesTheRoundTrip) {
    for (uint32_t n = 0; n <= 0xFFFF; ++n) {
        const uint16_t nCw = uint16_t(n);
        // Bits 6, 7 and 13-15 lie outside the encoding; precision 0x100 reads back as 0x300.
        if ((nCw & 0xE0C0) || (nCw & 0x300) == 0x100) continue;
        ASSERT_EQ(FpuFlagsToControlWord(FpuControlWordToFlags(nCw)), nCw) << std::hex << n;
    }
}

TEST(FpuFlagEncoding, StatusWordToFlags) {
    EXPECT_EQ(FpuStatusWordToFlags(0x0004), FPU_FLAG_ZERO_DIVIDE);
    EXPECT_EQ(FpuStatusWordToFlags(0x0021), FPU_FLAG_INEXACT | FPU_FLAG_INVALID);
    EXPECT_EQ(FpuStatusWordToFlags(0xFFFF), 0x8001Fu); // stack fault, summary, codes, top dropped
}

TEST_F(FpStateTest, SetFpuControlFlagsWithMaskZeroKeepsTheStateButClearsOtherBits) {
    // 24-bit precision, round up, all masked, the reserved bit 6 set. (The bits outside the
    // encoding that the processor would keep are cleared: see FlagsToControlWord.)
    SetFpuControlWord(0x087F);
    const uint32_t nFlags = SetFpuControlFlags(0xFFFFFFFFu, 0);
    EXPECT_EQ(nFlags, 0x8001Fu | 0x200 | FPU_FLAG_PRECISION_24);
    EXPECT_EQ(GetFpuControlWord() & ~kCwReadAsOne, 0x083F);
}

TEST_F(FpStateTest, SetFpuControlFlagsChangesRoundingAndMasks) {
    SetFpuControlWord(0x037F);
    const long double down = DivideX87(1.0L, 3.0L);
    const uint32_t nFlags = SetFpuControlFlags(0x200 | FPU_FLAG_PRECISION_53,
                                               FPU_FLAG_ROUND_MASK | FPU_FLAG_PRECISION_MASK | FPU_FLAG_OVERFLOW);
    EXPECT_EQ(nFlags, (0x8001Fu & ~FPU_FLAG_OVERFLOW) | 0x200 | FPU_FLAG_PRECISION_53);
    EXPECT_EQ(GetFpuControlWord() & ~kCwReadAsOne, 0x0A37);
    // Rounding up at 53 bits gives the double just above 1/3, not the 64-bit nearest value.
    const long double up = DivideX87(1.0L, 3.0L);
    EXPECT_NE(up, down);
    EXPECT_EQ(up, (long double)std::nextafter(1.0 / 3.0, 1.0));
}

TEST(FpControlDecisions, WriteOnlyOnChange) {
    uint32_t nMxcsr = 0xDEAD;
    EXPECT_FALSE(NextMxcsrRounding(0x1F80 | 0x4000, 0x4000, &nMxcsr));
    EXPECT_EQ(nMxcsr, 0xDEADu);
    EXPECT_TRUE(NextMxcsrRounding(0x1FBF | 0x2000, 0x6000, &nMxcsr));
    EXPECT_EQ(nMxcsr, 0x1FBFu | 0x6000);
    EXPECT_TRUE(NextMxcsrRounding(0x7F80, 0, &nMxcsr));
    EXPECT_EQ(nMxcsr, 0x1F80u);

    uint16_t nCw = 0xBEEF;
    EXPECT_FALSE(NextFpuControlWord(0x0F7F, 0x0C00, 0x0C00, &nCw));
    EXPECT_EQ(nCw, 0xBEEF);
    EXPECT_TRUE(NextFpuControlWord(0x0F7F, 0x0400, 0x0C00, &nCw));
    EXPECT_EQ(nCw, 0x077F);
}

TEST_F(FpStateTest, SetMxcsrRoundingReturnsThePreviousValue) {
    SetMxcsr(0x1F80);
    const float nearest = DivideFloat(2.0f, 3.0f); // raises the sticky inexact flag 0x20
    EXPECT_EQ(SetMxcsrRounding(0), 0x1FA0u);       // unchanged mode: the value comes back, nothing moves
    EXPECT_EQ(GetMxcsr(), 0x1FA0u);
    EXPECT_EQ(SetMxcsrRounding(0x2000), 0x1FA0u); // round down
    EXPECT_EQ(GetMxcsr(), 0x3FA0u);
    const float down = DivideFloat(2.0f, 3.0f);
    EXPECT_EQ(SetMxcsrRounding(0x4000), 0x3FA0u); // round up
    const float up = DivideFloat(2.0f, 3.0f);
    EXPECT_LT(down, up);
    EXPECT_TRUE(nearest == down || nearest == up);
}

TEST_F(FpStateTest, MxcsrBitsResetAndReservedBits) {
    SetMxcsr(0x1F80);
    EXPECT_EQ(SetMxcsrBits(0xFFFF, 0x8000), 0x1F80u); // flush-to-zero only
    EXPECT_EQ(GetMxcsr(), 0x9F80u);
    DivideFloat(1.0f, 3.0f); // raises the inexact flag
    EXPECT_NE(GetMxcsr() & 0x20, 0u);
    EXPECT_EQ(ResetMxcsr() & ~0x3Fu, 0x9F80u);
    EXPECT_EQ(GetMxcsr(), kMxcsrDefault); // flags cleared as well
    // Reserved bits (18-31 on every processor) would fault if loaded; they are dropped instead.
    SetMxcsr(0xFFFC0000u | 0x1F80);
    EXPECT_EQ(GetMxcsr(), 0x1F80u);
    SetMxcsrBits(0xFFFFFFFFu, 0xFFFC0000u);
    EXPECT_EQ(GetMxcsr(), 0x1F80u);
}

TEST_F(FpStateTest, UpdateFpuControlWordLoadsOnlyOnChange) {
    SetFpuControlWord(0x037F);
    EXPECT_EQ(UpdateFpuControlWord(0x0300, 0x0300), 0x037F);
    EXPECT_EQ(GetFpuControlWord(), 0x037F);
    EXPECT_EQ(UpdateFpuControlWord(0x0C00, 0x0C00), 0x037F);
    EXPECT_EQ(GetFpuControlWord(), 0x0F7F);
    EXPECT_EQ(SetFpuControlBits(0x0000, 0x0F00), 0x0F7F);
    EXPECT_EQ(GetFpuControlWord(), 0x007F);
}

TEST_F(FpStateTest, X87StatusFlagsReadAndClear) {
    GetFpuStatusWordAndClear();
    EXPECT_EQ(GetFpuStatusWord() & 0x3F, 0);
    DivideX87(1.0L, 0.0L); // masked division by zero
    EXPECT_EQ(GetFpuStatusWord() & 0x3F, 0x04);
    EXPECT_EQ(GetFpuStatusFlags(), FPU_FLAG_ZERO_DIVIDE);
    DivideX87(1.0L, 3.0L); // inexact
    EXPECT_EQ(GetFpuStatusFlagsAndClear(), FPU_FLAG_ZERO_DIVIDE | FPU_FLAG_INEXACT);
    EXPECT_EQ(GetFpuStatusFlags(), 0u);
    DivideX87(1.0L, 0.0L);
    EXPECT_EQ(GetFpuStatusWordAndClear() & 0x3F, 0x04);
    EXPECT_EQ(GetFpuStatusWord() & 0x3F, 0);
}

TEST_F(FpStateTest, DazTreatsDenormalInputsAsZeroWhenSupported) {
    EXPECT_EQ(IsDazSupportedFor(0), 0);
    EXPECT_EQ(IsDazSupportedFor(0xFFBF), 0);
    EXPECT_EQ(IsDazSupportedFor(0xFFFF), 1);
    EXPECT_EQ(WritableMxcsrBitsFor(0), 0xFFBFu);
    if (!IsDazSupported()) GTEST_SKIP() << "this processor has no denormals-are-zero";
    SetMxcsr(0x1F80);
    const float fDenormal = std::numeric_limits<float>::denorm_min();
    EXPECT_GT(DivideFloat(fDenormal, 1.0f), 0.0f);
    SetMxcsrBits(0x40, 0x40);
    EXPECT_EQ(GetMxcsr() & 0x40, 0x40u);
    EXPECT_EQ(DivideFloat(fDenormal, 1.0f), 0.0f);
}

TEST(DoubleClass, NanAndFinite) {
    uint64_t nSignalling = 0x7FF0000000000001ull, nNegNan = 0xFFF8000000000000ull;
    double dSignalling, dNegNan;
    memcpy(&dSignalling, &nSignalling, 8);
    memcpy(&dNegNan, &nNegNan, 8);
    const struct {
        double d;
        int32_t bNan, bFinite;
    } aCases[] = {
        {0.0, 0, 1},
        {-0.0, 0, 1},
        {1.5, 0, 1},
        {DBL_MAX, 0, 1},
        {std::numeric_limits<double>::denorm_min(), 0, 1},
        {HUGE_VAL, 0, 0},
        {-HUGE_VAL, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 1, 0},
        {dSignalling, 1, 0},
        {dNegNan, 1, 0},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(IsNanDouble(c.d), c.bNan) << c.d;
        EXPECT_EQ(IsFiniteDouble(c.d), c.bFinite) << c.d;
    }
}

} // namespace
} // namespace korlan
