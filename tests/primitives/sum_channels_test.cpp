/*
 * Checks the three-channel image sum at every processor level through the level table
 * g_apfnSumImageChannels, indexed by level plus one, and also the public entry SumImageChannels.
 * Each call gets four doubles preset to a canary; afterwards the first three must equal the scalar
 * reference sums exactly and the fourth must still hold the canary. Inputs mostly sit in guarded
 * regions that end right before an inaccessible page, so a read past the last pixel faults. The
 * cases cover argument checks, widths around the kernels' block sizes, steps of every sign, and
 * regions whose channel totals reach 2^31.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "primitives/sum_channels.h"
#include "primitives/sum_channels_internal.h"
#include "primitives/sum_reference.h"
#include "support/guarded_memory.h"
#include "support/levels.h"
#include "support/test_seed.h"

namespace korlan {
namespace {

using testing_support::CGuardedRegion;
using testing_support::ReferenceChannelSums;

// Stands in the caller's fourth double; no level may write it.
constexpr double kCanary = -1234.5;

// Status plus all four doubles the level was handed, so the untouched fourth can be checked.
struct SSumResult {
    ImageStatus status;
    double adSum[4];
};

// All four doubles start as kCanary so a write to the fourth shows up; the table is indexed by
// level plus one.
SSumResult SumAtLevel(int32_t nLevel, const uint8_t* pSrc, int32_t nStep, SImageSize roi) {
    SSumResult result{};
    for (double& d : result.adSum) d = kCanary;
    result.status = g_apfnSumImageChannels[nLevel + 1](pSrc, nStep, roi, result.adSum);
    return result;
}

// Exact equality works because every expected total here is an integer well below 2^53, so the
// double holds it exactly; the fourth entry of anExpected is never looked at.
void ExpectExactSums(const SSumResult& result, const std::array<uint64_t, 4>& anExpected) {
    EXPECT_EQ(result.status, IMG_OK);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(result.adSum[k], double(anExpected[k])) << "channel " << k;
    EXPECT_EQ(result.adSum[3], kCanary) << "the fourth double was written";
}

class SumChannelsAtLevel : public testing_support::LevelTest {};

KORLAN_INSTANTIATE_FOR_LEVELS(SumChannelsAtLevel);

TEST_P(SumChannelsAtLevel, ArgumentChecksRunInOrderAndLeaveTheSumsAlone) {
    const uint8_t abPixels[3] = {1, 2, 3};
    struct SCase {
        bool bNullSrc, bNullSums;
        SImageSize roi;
        ImageStatus expected;
    };
    // Null pointers are reported before size errors, even with a negative or zero size, and with
    // both pointers valid any non-positive width or height, including INT32_MIN, gives
    // IMG_ERR_SIZE.
    const SCase aCases[] = {
        {false, false, {0, 5}, IMG_ERR_SIZE},         {false, false, {5, 0}, IMG_ERR_SIZE},
        {false, false, {-1, 5}, IMG_ERR_SIZE},        {false, false, {5, -1}, IMG_ERR_SIZE},
        {false, false, {INT32_MIN, 1}, IMG_ERR_SIZE}, {true, false, {0, 5}, IMG_ERR_NULL_PTR},
        {true, false, {5, -1}, IMG_ERR_NULL_PTR},     {true, false, {1, 1}, IMG_ERR_NULL_PTR},
        {false, true, {-1, -1}, IMG_ERR_NULL_PTR},    {false, true, {1, 1}, IMG_ERR_NULL_PTR},
        {true, true, {0, 0}, IMG_ERR_NULL_PTR},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << "roi " << c.roi.nWidth << "x" << c.roi.nHeight << " null src " << c.bNullSrc
                                        << " null sums " << c.bNullSums);
        double adSum[4] = {kCanary, kCanary, kCanary, kCanary};
        const ImageStatus status = g_apfnSumImageChannels[Level() + 1](c.bNullSrc ? nullptr : abPixels, 3, c.roi,
                                                                       c.bNullSums ? nullptr : adSum);
        EXPECT_EQ(status, c.expected);
        // Every rejected call must leave all four doubles as they were.
        for (double d : adSum) EXPECT_EQ(d, kCanary);
    }
}

TEST_P(SumChannelsAtLevel, OnePixel) {
    // One 3-byte row whose last byte sits right before the inaccessible page.
    CGuardedRegion region(3, 3, 1);
    const uint8_t abPixel[3] = {7, 200, 255};
    std::memcpy(region.First(), abPixel, 3);
    ExpectExactSums(SumAtLevel(Level(), region.First(), 3, {1, 1}), {7, 200, 255, 0});
}

// Every width from 1 to 40 and around the block sizes of the kernels (256, 512, 1,024 and a
// tile row of 8 blocks), each ending right before an inaccessible page. With two rows the
// first row starts at an odd address; the byte between rows is counted by no level.
TEST_P(SumChannelsAtLevel, WidthsEndingBeforeAnInaccessiblePage) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    std::vector<int32_t> anWidths;
    for (int32_t w = 1; w <= 40; ++w) anWidths.push_back(w);
    // Each block size is tried one pixel below, at and one pixel above.
    for (int32_t nAround : {256, 512, 1024, 2048})
        for (int32_t w = nAround - 1; w <= nAround + 1; ++w) anWidths.push_back(w);
    anWidths.insert(anWidths.end(), {255 + 28, 256 + 31, 1024 + 7, 1920});

    for (int32_t nWidth : anWidths) {
        for (int32_t nHeight : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << nWidth << "x" << nHeight);
            // One pad byte between rows; it is filled at random too, and the reference skips it,
            // so a level that counts it fails.
            const int32_t nStep = 3 * nWidth + 1;
            CGuardedRegion region(nStep, 3 * nWidth, nHeight);
            testing_support::FillRandom(region.Lowest(), region.Size(), rng);
            if (nHeight == 2) {
                // Confirms that the second row, and so the tile layout, leaves the first row on an
                // odd address, exercising unaligned loads.
                ASSERT_EQ(reinterpret_cast<uintptr_t>(region.First()) & 1, 1u);
            }
            ExpectExactSums(SumAtLevel(Level(), region.First(), nStep, {nWidth, nHeight}),
                            ReferenceChannelSums(region.First(), nStep, nWidth, nHeight, 3));
        }
    }
}

// Rows going up in memory, the first row counted again and again, and rows that overlap.
TEST_P(SumChannelsAtLevel, StepsOfAnySign) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    for (int32_t nWidth : {37, 300, 1100}) {
        const int32_t nRow = 3 * nWidth;
        // Padded, reversed, packed reversed, zero, overlapping rows (nRow - 5), reversed
        // overlapping, and a step of 1 where each row starts one byte after the previous.
        for (int32_t nStep : {nRow + 7, -(nRow + 7), -nRow, 0, nRow - 5, -(nRow - 5), 1}) {
            const int32_t nHeight = 5;
            SCOPED_TRACE(testing::Message() << "width " << nWidth << " step " << nStep);
            // The region is sized from the step, so every row the step reaches lies inside it.
            CGuardedRegion region(nStep, nRow, nHeight);
            testing_support::FillRandom(region.Lowest(), region.Size(), rng);
            const std::array<uint64_t, 4> anExpected = ReferenceChannelSums(region.First(), nStep, nWidth, nHeight, 3);
            ExpectExactSums(SumAtLevel(Level(), region.First(), nStep, {nWidth, nHeight}), anExpected);
            // With step 0 all five rows are the first row, so each total must be five times one
            // row's sum, which also checks the reference.
            if (nStep == 0) {
                const std::array<uint64_t, 4> anRow = ReferenceChannelSums(region.First(), 0, nWidth, 1, 3);
                for (int k = 0; k < 3; ++k) EXPECT_EQ(anExpected[k], nHeight * anRow[k]);
            }
        }
    }
}

TEST_P(SumChannelsAtLevel, BottomUpImageReadWithNegativeStepMatchesTopDown) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    const int32_t nWidth = 333, nHeight = 17, nStep = 3 * nWidth + 3;
    std::vector<uint8_t> abTopDown(size_t(nStep) * nHeight), abBottomUp(abTopDown.size());
    testing_support::FillRandom(abTopDown.data(), abTopDown.size(), rng);
    for (int32_t r = 0; r < nHeight; ++r)
        std::memcpy(&abBottomUp[size_t(nHeight - 1 - r) * nStep], &abTopDown[size_t(r) * nStep], 3 * nWidth);
    const SSumResult topDown = SumAtLevel(Level(), abTopDown.data(), nStep, {nWidth, nHeight});
    // Starting at the last stored row with step -nStep visits the same rows in the same order as
    // the top-down image.
    const SSumResult bottomUp =
        SumAtLevel(Level(), &abBottomUp[size_t(nHeight - 1) * nStep], -nStep, {nWidth, nHeight});
    ExpectExactSums(topDown, ReferenceChannelSums(abTopDown.data(), nStep, nWidth, nHeight, 3));
    // Integer sums make order-independent exact equality the right check.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(bottomUp.adSum[k], topDown.adSum[k]);
}

// Regions near and past 8,421,504 pixels, where one channel total gets close to or beyond
// 2^31: the path choice of levels 0 to 3, the bands and tiles of levels 4 and 5. Each one
// fills ~25 MB with one repeated pixel and ends before an inaccessible page.
struct SBigRegion {
    const char* pszName;
    int32_t nWidth, nHeight;
    bool bBottomUp;
    uint8_t abPixel[3];
};

// Gives each case its name in test names and failure messages.
void PrintTo(const SBigRegion& c, std::ostream* pOs) { *pOs << c.pszName; }

class SumChannelsOfBigRegions : public testing_support::LevelAndCaseTest<SBigRegion> {};

TEST_P(SumChannelsOfBigRegions, AreExact) {
    const int32_t nLevel = Level();
    const SBigRegion& c = Case();
    const int32_t nRow = 3 * c.nWidth;
    const int32_t nStep = c.bBottomUp ? -nRow : nRow;
    CGuardedRegion region(nStep, nRow, c.nHeight);
    // Rows are packed, so every pixel starts a multiple of three bytes past the lowest address and
    // byte i gets component i % 3.
    for (size_t i = 0; i < region.Size(); ++i) region.Lowest()[i] = c.abPixel[i % 3];
    // For Area8421504, 8,421,504 x 255 = 2,147,483,520, 128 below 2^31; one pixel more gives
    // 2,147,483,775, past it.
    const uint64_t nPixels = uint64_t(c.nWidth) * uint64_t(c.nHeight);
    ExpectExactSums(SumAtLevel(nLevel, region.First(), nStep, {c.nWidth, c.nHeight}),
                    {nPixels * c.abPixel[0], nPixels * c.abPixel[1], nPixels * c.abPixel[2], 0});
}

const SBigRegion kBigRegions[] = {
    // 8,421,406 pixels of 255: 2,147,458,530 per channel; one band at levels 4 and 5.
    {"Area8421406", 4106, 2051, false, {255, 255, 255}},
    // 8,421,604 pixels of 255: 2,147,509,020 per channel; a band of 2,901 rows and one of 1.
    {"Area8421604BottomUp", 2902, 2902, true, {255, 255, 255}},
    // 3,133 x 2,688 = 8,421,504: the largest whole-image region; one past it takes the row path.
    {"Area8421504", 3133, 2688, false, {255, 1, 128}},
    {"Area8421505", 1684301, 5, true, {255, 1, 128}},
    // Single rows past the 32-bit bound: a tile of 8,421,504 pixels plus a strip of 1 or 31.
    {"Row8421505", 8421505, 1, false, {255, 255, 255}},
    {"Row8421535", 8421535, 1, false, {255, 1, 128}},
};

// Runs every big region at every level.
KORLAN_INSTANTIATE_FOR_LEVELS_AND_CASES(SumChannelsOfBigRegions, kBigRegions);

TEST(SumImageChannels, EntryDispatchesToTheChosenLevel) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    const int32_t nWidth = 1920, nHeight = 9, nStep = 3 * nWidth;
    std::vector<uint8_t> abImage(size_t(nStep) * nHeight);
    testing_support::FillRandom(abImage.data(), abImage.size(), rng);
    // The first three doubles are overwritten on success; the fourth must keep the canary.
    double adSum[4] = {0, 0, 0, kCanary};
    ASSERT_EQ(SumImageChannels(abImage.data(), nStep, {nWidth, nHeight}, adSum), IMG_OK);
    const std::array<uint64_t, 4> anExpected = ReferenceChannelSums(abImage.data(), nStep, nWidth, nHeight, 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(adSum[k], double(anExpected[k]));
    EXPECT_EQ(adSum[3], kCanary);
    // The entry keeps the same checks: height 0 is a size error, but a null source with height 0
    // is reported as a null pointer first.
    EXPECT_EQ(SumImageChannels(abImage.data(), nStep, {nWidth, 0}, adSum), IMG_ERR_SIZE);
    EXPECT_EQ(SumImageChannels(nullptr, nStep, {nWidth, 0}, adSum), IMG_ERR_NULL_PTR);
}

} // namespace
} // namespace korlan
