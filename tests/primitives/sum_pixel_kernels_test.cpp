// The one- and four-byte sum kernels that levels 0 to 3 carry beside the three-channel one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "primitives/sum_channels_internal.h"
#include "primitives/sum_reference.h"
#include "support/guarded_memory.h"
#include "support/levels.h"
#include "support/test_seed.h"

namespace korlan {
namespace {

using testing_support::CGuardedRegion;
using testing_support::ReferenceChannelSums;

constexpr double kCanary = -1234.5;

typedef void (*SumKernelFn)(const uint8_t*, int32_t, int32_t, int32_t, double*);

// Levels 4 and 5 have no such kernels.
constexpr int32_t kLevelsWithPixelKernels = 4;

struct SKernelKind {
    const char* pszName;
    int nBytesPerPixel;
    int nSumsWritten;
    SumKernelFn apfnLevels[kLevelsWithPixelKernels];
};

const SKernelKind kKernels[] = {
    {"Gray", 1, 1, {level0::SumGrayImage, level1::SumGrayImage, level2::SumGrayImage, level3::SumGrayImage}},
    {"FourChannels",
     4,
     4,
     {level0::SumImageChannels4, level1::SumImageChannels4, level2::SumImageChannels4, level3::SumImageChannels4}},
    {"FourNoAlpha",
     4,
     3,
     {level0::SumImageChannels4NoAlpha, level1::SumImageChannels4NoAlpha, level2::SumImageChannels4NoAlpha,
      level3::SumImageChannels4NoAlpha}},
};

void PrintTo(const SKernelKind& k, std::ostream* pOs) { *pOs << k.pszName; }

class PixelSumKernel : public testing_support::LevelAndCaseTest<SKernelKind> {
protected:
    const SKernelKind& Kind() const { return Case(); }

    // Runs the kernel and checks it wrote exactly its sums, each equal to anExpected.
    void ExpectSums(const uint8_t* pSrc, int32_t nStep, int32_t nWidth, int32_t nHeight,
                    const std::array<uint64_t, 4>& anExpected) {
        double adSum[4] = {kCanary, kCanary, kCanary, kCanary};
        Kind().apfnLevels[Level()](pSrc, nStep, nWidth, nHeight, adSum);
        for (int k = 0; k < 4; ++k) {
            if (k < Kind().nSumsWritten)
                EXPECT_EQ(adSum[k], double(anExpected[k])) << "sum " << k;
            else
                EXPECT_EQ(adSum[k], kCanary) << "sum " << k << " was written";
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Levels0To3, PixelSumKernel,
                         testing::Combine(testing::Range(0, kLevelsWithPixelKernels), testing::ValuesIn(kKernels)),
                         testing_support::SLevelTestName());

// Widths around the 16-byte blocks of the gray kernel and the 512-pixel blocks of the others;
// rows at every alignment, the region ending before an inaccessible page.
TEST_P(PixelSumKernel, WidthsAndAlignmentsEndingBeforeAnInaccessiblePage) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    const int nBpp = Kind().nBytesPerPixel;
    std::vector<int32_t> anWidths;
    for (int32_t w = 1; w <= 40; ++w) anWidths.push_back(w);
    for (int32_t w : {511, 512, 513, 1023, 1024, 1025, 1543}) anWidths.push_back(w);
    for (int32_t nWidth : anWidths) {
        for (int32_t nPad : {0, 1, 5}) {
            for (int32_t nHeight : {1, 3}) {
                SCOPED_TRACE(testing::Message() << nWidth << "x" << nHeight << " pad " << nPad);
                const int32_t nStep = nBpp * nWidth + nPad;
                CGuardedRegion region(nStep, nBpp * nWidth, nHeight);
                testing_support::FillRandom(region.Lowest(), region.Size(), rng);
                ExpectSums(region.First(), nStep, nWidth, nHeight,
                           ReferenceChannelSums(region.First(), nStep, nWidth, nHeight, nBpp));
            }
        }
    }
}

TEST_P(PixelSumKernel, NegativeAndZeroSteps) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    const int nBpp = Kind().nBytesPerPixel;
    const int32_t nWidth = 700, nHeight = 6, nRow = nBpp * nWidth;
    for (int32_t nStep : {-(nRow + 3), -nRow, 0, -1}) {
        SCOPED_TRACE(testing::Message() << "step " << nStep);
        CGuardedRegion region(nStep, nRow, nHeight);
        testing_support::FillRandom(region.Lowest(), region.Size(), rng);
        ExpectSums(region.First(), nStep, nWidth, nHeight,
                   ReferenceChannelSums(region.First(), nStep, nWidth, nHeight, nBpp));
    }
}

// Bytes of 255 just inside and past 8,421,504 pixels, where a channel total reaches 2^31:
// the whole-image path, the row path, and a single row too long for a 32-bit row total.
TEST_P(PixelSumKernel, BytesOf255AroundThe32BitBound) {
    const int nBpp = Kind().nBytesPerPixel;
    struct SCase {
        int32_t nWidth, nHeight;
    };
    for (const SCase& c : {SCase{3133, 2688}, SCase{1684301, 5}, SCase{8421505, 1}}) {
        SCOPED_TRACE(testing::Message() << c.nWidth << "x" << c.nHeight);
        const int32_t nStep = nBpp * c.nWidth;
        CGuardedRegion region(nStep, nStep, c.nHeight);
        std::fill(region.Lowest(), region.Lowest() + region.Size(), uint8_t(255));
        const uint64_t nTotal = uint64_t(c.nWidth) * uint64_t(c.nHeight) * 255;
        ExpectSums(region.First(), nStep, c.nWidth, c.nHeight, {nTotal, nTotal, nTotal, nTotal});
    }
}

} // namespace
} // namespace korlan
