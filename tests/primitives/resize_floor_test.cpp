// The exact floors of every level, in every rounding mode.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "resize_test_support.h"

namespace korlan {
namespace {

using testing_support::LevelTest;

// The four rounding modes of <cfenv>. Each check below runs once under each of them, so a floor
// whose result depends on the current mode fails in at least one.
constexpr int kRoundingModes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

template <typename T>
bool SameBits(T a, T b) {
    // Compares bytes, not values: -0.0 differs from 0.0 here, and a NaN matches only a NaN with
    // the same sign and payload.
    return memcmp(&a, &b, sizeof a) == 0;
}

// Restores the default rounding mode however the test leaves.
struct SRoundingGuard {
    // Declared before any mode is set, so a failing ASSERT that leaves the test early still puts
    // the process back in round-to-nearest.
    ~SRoundingGuard() { std::fesetround(FE_TONEAREST); }
};

template <typename T>
struct SFloorCase {
    T x, floor;
};

// Every case in every rounding mode; a quiet NaN comes back as it went in.
template <typename T, size_t N>
void CheckFloors(T (*pfnFloor)(T), const SFloorCase<T> (&aCases)[N]) {
    SRoundingGuard guard;
    for (int nMode : kRoundingModes) {
        std::fesetround(nMode);
        for (const SFloorCase<T>& c : aCases) EXPECT_TRUE(SameBits(pfnFloor(c.x), c.floor)) << c.x << " mode " << nMode;
        const T nan = std::numeric_limits<T>::quiet_NaN();
        // The quiet NaN is tried in each mode too. SameBits needs its exact bits back, so a kernel
        // that returns another NaN or a number fails.
        EXPECT_TRUE(SameBits(pfnFloor(nan), nan)) << "mode " << nMode;
    }
}

class ResizeFloor : public LevelTest {};

TEST_P(ResizeFloor, KnownValuesInEveryRoundingMode) {
    const double d51 = 2251799813685248.0; // 2^51
    const double inf = std::numeric_limits<double>::infinity();
    // Signed zeros must keep their sign. -0.25 and the subnormal -1e-310 floor to -1. 2^51 + 0.5
    // still has a fractional half, and 4503599627370495.5 is 2^52 - 0.5, the largest double that
    // does. 1e300 and the infinities are already whole and come back unchanged.
    const SFloorCase<double> kDoubles[] = {{-0.0, -0.0},
                                           {0.0, 0.0},
                                           {-0.25, -1.0},
                                           {0.75, 0.0},
                                           {d51 + 0.5, d51},
                                           {-(d51 + 0.5), -(d51 + 1)},
                                           {-3.0, -3.0},
                                           {2.5, 2.0},
                                           {-2.5, -3.0},
                                           {1e300, 1e300},
                                           {4503599627370495.5, 4503599627370495.0},
                                           {-1e-310, -1.0},
                                           {inf, inf},
                                           {-inf, -inf}};
    CheckFloors(g_aResizeKernels[Level()].pfnFloorDouble, kDoubles);
    // 8388607.5 is 2^23 - 0.5, the largest float with a fraction, so it floors to 8388607 and its
    // negative to -8388608. 1e20 is far beyond that and already whole.
    const SFloorCase<float> kFloats[] = {
        {-1.5f, -2.0f}, {8388607.5f, 8388607.0f}, {-0.0f, -0.0f}, {-0.5f, -1.0f},
        {0.5f, 0.0f},   {-1.0f, -1.0f},           {1e20f, 1e20f}, {-8388607.5f, -8388608.0f}};
    CheckFloors(g_aResizeKernels[Level()].pfnFloorFloat, kFloats);
}

// Random values of every magnitude, with extra weight near whole numbers and halves. The
// expected floors come from the C library under the default mode, where it is exact (under
// round-down it gives -0.0 for small positive values).
TEST_P(ResizeFloor, RandomValuesMatchStdFloor) {
    KORLAN_TRACE_SEED();
    std::mt19937_64 rng(testing_support::TestSeed());
    std::vector<double> adValues, adFloors;
    std::vector<float> afValues, afFloors;
    for (int i = 0; i < 20000; ++i) {
        const uint64_t nBits = rng();
        double d;
        float f;
        // Odd draws reinterpret raw bits, which covers subnormals, infinities and every exponent.
        // The float takes the low 32 bits of the same draw.
        if (i % 2) {
            memcpy(&d, &nBits, sizeof d);
            const uint32_t nLow = (uint32_t)nBits;
            memcpy(&f, &nLow, sizeof f);
        } else {
            // Even draws shift the signed bits right by 11 to 62 places, giving whole numbers of
            // any size and either sign. A quarter offset from -0.75 to +1.0 is then added. The
            // float shifts 29 more places so the whole part stays small enough for a fraction to
            // survive.
            const int64_t nWhole = (int64_t)nBits >> (11 + (int)((nBits >> 3) % 52));
            d = (double)nWhole + ((int64_t)(nBits & 7) - 3) * 0.25;
            f = (float)(nWhole >> 29) + ((int32_t)(nBits & 7) - 3) * 0.25f;
        }
        // NaNs are dropped because the per-mode check compares bits with std::floor, and the NaN
        // case is already covered by CheckFloors.
        if (std::isnan(d) || std::isnan(f)) continue;
        adValues.push_back(d);
        // The expected floors are taken here, before any mode change, while the default mode is
        // still in force.
        adFloors.push_back(std::floor(d));
        afValues.push_back(f);
        afFloors.push_back(std::floor(f));
    }
    FloorDoubleKernel* const pfnDouble = g_aResizeKernels[Level()].pfnFloorDouble;
    FloorFloatKernel* const pfnFloat = g_aResizeKernels[Level()].pfnFloorFloat;
    SRoundingGuard guard;
    for (int nMode : kRoundingModes) {
        std::fesetround(nMode);
        for (size_t i = 0; i < adValues.size(); ++i) {
            ASSERT_TRUE(SameBits(pfnDouble(adValues[i]), adFloors[i])) << adValues[i] << " mode " << nMode;
            ASSERT_TRUE(SameBits(pfnFloat(afValues[i]), afFloors[i])) << afValues[i] << " mode " << nMode;
        }
    }
}

KORLAN_INSTANTIATE_FOR_LEVELS(ResizeFloor);

} // namespace
} // namespace korlan
