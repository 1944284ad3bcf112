// The resize record: size queries, the record's layout and tables, the work-buffer size.
#include <gtest/gtest.h>

#include <random>

#include "resize_test_support.h"

namespace korlan {
namespace {

using resize_test::CSpecBuffer;
using testing_support::LevelTest;

// One size query with the status and sizes it must give; the record size may differ between level
// 0 and the other levels.
struct SSpecSizeCase {
    const char* pszName;
    SImageSize src, dst;
    int32_t nInterpolation, bAntialias;
    ImageStatus status;
    int32_t cbSpecLevel0, cbSpecOthers, cbInit; // meaningful when the status has outputs
};

// Pairs pin the order: a zero size wins over a negative size and over an unknown kind. Linear
// needs two pixels per axis while kind 1 accepts one; kind 16 refuses width 3 and kind 8 refuses
// an enlarged axis. Level 0 differs only in the linear antialias case with one axis enlarging.
const SSpecSizeCase kSpecSizeCases[] = {
    {"SystemFrame", {1920, 1080}, {8, 8}, 2, 0, IMG_OK, 912, 912, 64},
    {"ZeroBeatsNegative", {0, -5}, {8, 8}, 2, 0, IMG_WRN_NOTHING_DONE, 0, 0, 0},
    {"ZeroDestinationBeatsBadKind", {-3, 4}, {8, 0}, 77, 0, IMG_WRN_NOTHING_DONE, 0, 0, 0},
    {"NegativeSize", {4, 4}, {8, -1}, 2, 0, IMG_ERR_SIZE, 0, 0, 0},
    {"KindFive", {4, 4}, {8, 8}, 5, 0, IMG_ERR_INTERPOLATION, 0, 0, 0},
    {"KindMinusOne", {4, 4}, {8, 8}, -1, 0, IMG_ERR_INTERPOLATION, 0, 0, 0},
    {"KindZero", {4, 4}, {8, 8}, 0, 1, IMG_ERR_MODE, 0, 0, 0},
    {"LinearOneColumn", {1, 100}, {8, 8}, 2, 0, IMG_ERR_SIZE, 0, 0, 0},
    {"LinearOneRow", {100, 1}, {8, 8}, 2, 0, IMG_ERR_SIZE, 0, 0, 0},
    {"NearestOneColumn", {1, 100}, {8, 8}, 1, 0, IMG_OK, 656, 656, 64},
    {"SixTapThreeWide", {3, 100}, {8, 8}, 16, 0, IMG_ERR_SIZE, 0, 0, 0},
    {"SuperEnlarging", {100, 100}, {50, 101}, 8, 0, IMG_ERR_SIZE, 0, 0, 0},
    // 4 * (ceil taps: 3/2 -> q 1, r 1 -> 3 taps * 2) twice + rounding: X = Y = 6.
    {"Super", {3, 3}, {2, 2}, 8, 0, IMG_OK, 4 * (6 + 6 + 32 + 32) + 400, 4 * (6 + 6 + 32 + 32) + 400, 64},
    {"NearestAntialiasWarns", {1, 100}, {8, 8}, 1, 1, IMG_WRN_NO_ANTIALIAS, 656, 656, 64},
    {"SuperAntialiasWarns", {3, 3}, {2, 2}, 8, 1, IMG_WRN_NO_ANTIALIAS, 4 * 76 + 400, 4 * 76 + 400, 64},
    {"FourTap", {10, 10}, {8, 8}, 6, 0, IMG_OK, 256 + 4 * (128 + 128) + 400, 256 + 4 * (128 + 128) + 400, 320},
    {"SixTap", {10, 10}, {8, 8}, 16, 0, IMG_OK, 256 + 4 * (224 + 224) + 400, 256 + 4 * (224 + 224) + 400, 320},
    {"LinearAntialiasMixed", {100, 100}, {200, 50}, 2, 1, IMG_OK, 4752, 5552, 2368},
    {"LinearAntialiasReducing",
     {100, 100},
     {50, 50},
     2,
     1,
     IMG_OK,
     1600 + 1600 + 4 * 128 + 400,
     1600 + 1600 + 4 * 128 + 400,
     8 * 128 + 64},
    {"LinearOverflow", {2, 2}, {268435456, 1}, 2, 0, IMG_ERR_OVERFLOW, 0, 0, 0},
    {"AntialiasTapsBeyond32Bits", {2000000000, 4}, {1, 4}, 16, 1, IMG_ERR_OVERFLOW, 0, 0, 0},
};

class ResizeSpecSize : public LevelTest {};

// Both outputs start at -77, so any write by a refused or nothing-done call shows.
TEST_P(ResizeSpecSize, FormulasStatusesAndUntouchedOutputs) {
    for (const SSpecSizeCase& c : kSpecSizeCases) {
        SCOPED_TRACE(c.pszName);
        int32_t cbSpec = -77, cbInit = -77;
        EXPECT_EQ(g_apfnGetResizeSpecSize[Level() + 1](c.src, c.dst, c.nInterpolation, c.bAntialias, &cbSpec, &cbInit),
                  c.status);
        // Negative statuses are errors; nothing-done is the one warning here without outputs,
        // while IMG_WRN_NO_ANTIALIAS still reports sizes.
        if (c.status < 0 || c.status == IMG_WRN_NOTHING_DONE) {
            EXPECT_EQ(cbSpec, -77);
            EXPECT_EQ(cbInit, -77);
        } else {
            EXPECT_EQ(cbSpec, Level() == 0 ? c.cbSpecLevel0 : c.cbSpecOthers);
            EXPECT_EQ(cbInit, c.cbInit);
        }
    }
    int32_t cb = -77;
    // A null output is refused even when the other is given and, on the next line, even with a
    // zero width, so the null check comes before the size checks.
    EXPECT_EQ(g_apfnGetResizeSpecSize[Level() + 1]({4, 4}, {8, 8}, 2, 0, nullptr, &cb), IMG_ERR_NULL_PTR);
    EXPECT_EQ(g_apfnGetResizeSpecSize[Level() + 1]({0, 4}, {8, 8}, 2, 0, &cb, nullptr), IMG_ERR_NULL_PTR);
    EXPECT_EQ(cb, -77);
}

KORLAN_INSTANTIATE_FOR_LEVELS(ResizeSpecSize);

class ResizeRecord : public LevelTest {};

TEST_P(ResizeRecord, SystemFrameRecordHasTheKnownTablesAndLayout) {
    // One byte past a 64-byte boundary: the record starts 63 bytes further on.
    CSpecBuffer buffer(Level(), {1920, 1080}, {8, 8}, 1);
    const SResizeSpec& spec = buffer.Spec();
    ASSERT_EQ((uint8_t*)&spec, buffer.Bytes() + 63);

    // Every header byte is compared, so the expected record starts zeroed and sets only the
    // written fields.
    SResizeSpec expected;
    memset(&expected, 0, sizeof expected);
    expected.nMagic = RESIZE_SPEC_MAGIC;
    expected.nKind = 7;
    expected.nInterpolation = 2;
    expected.nRadiusX = expected.nRadiusY = 1;
    for (int32_t& n : expected.anReserved) n = 1;
    expected.axisY = {1080, 8, 135, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};
    expected.axisX = {1920, 8, 240, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};
    // Tables packed right after the header: indices Y, indices X, weights Y, pairs X.
    uint8_t* pTables = (uint8_t*)&spec + sizeof(SResizeSpec);
    expected.axisY.pnIndex = (int32_t*)pTables;
    // Tables: 8 int32 Y indices (32 bytes), 8 int32 X indices (32), 8 uint16 Y weights (16) and 8
    // uint16 pairs for X (32), ending at byte 112.
    expected.axisX.pnIndex = (int32_t*)(pTables + 32);
    expected.axisY.psWeight = (uint16_t*)(pTables + 64);
    expected.axisX.psWeight = (uint16_t*)(pTables + 80);
    expected.bIntegerWeights = 1;
    expected.nSrcWidth64 = 1920;
    expected.nSrcHeight64 = 1080;
    expected.nDstWidth64 = expected.nDstHeight64 = 8;
    expected.nReserved2 = 1;
    // Whole header, padding included: everything not written is zero.
    EXPECT_EQ(memcmp(&spec, &expected, sizeof expected), 0);

    // With S = 1920 and D = 8, ((2i + 1) * 1920 - 8) / 16 = 240i + 119.5, giving index 240i + 119
    // and 8192 on each side; rows give exactly 135i + 67, weight 0.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(spec.axisX.pnIndex[i], 240 * i + 119);
        EXPECT_EQ(spec.axisX.psWeight[2 * i], 8192);
        EXPECT_EQ(spec.axisX.psWeight[2 * i + 1], 8192);
        EXPECT_EQ(spec.axisY.pnIndex[i], 135 * i + 67);
        EXPECT_EQ(spec.axisY.psWeight[i], 0);
    }
    // Nothing was written past the tables (112 bytes) inside the reported size.
    const uint8_t* pEnd = buffer.Bytes() + buffer.Size();
    // Bytes from the end of the tables up to 64 past the reported size must keep the 0xCD fill.
    for (const uint8_t* p = pTables + 112; p < pEnd + 64; ++p) ASSERT_EQ(*p, 0xCD) << "byte " << (p - pTables);

    int32_t cbBuffer = -1;
    // 320 bytes, the count the engine's sequence also gets for 8 x 8 with three channels.
    EXPECT_EQ(g_apfnGetResizeBufferSize[Level() + 1](buffer.Buffer(), {8, 8}, 3, &cbBuffer), IMG_OK);
    EXPECT_EQ(cbBuffer, 320);
}

// One axis's expected tables: indices, the weight on the next source pixel, and the two border
// counts.
struct SAxisCase {
    int32_t nSrc, nDst;
    std::vector<int32_t> anIndex;
    std::vector<int32_t> anWeight;
    int32_t nBelow, nAbove;
};

TEST_P(ResizeRecord, SmallAxesHaveTheKnownIndicesWeightsAndBorders) {
    // 2 -> 8, position 0: (2 - 8) / 16 = -0.375, index -1 and weight 0.625 * 16384 = 10240. 7 -> 8
    // steps by 7/8, each weight 2048 below the last. In each case nBelow counts index -1 and
    // nAbove the positions whose index + 1 reaches the source size.
    const SAxisCase kCases[] = {
        {2, 8, {-1, -1, 0, 0, 0, 0, 1, 1}, {10240, 14336, 2048, 6144, 10240, 14336, 2048, 6144}, 2, 2},
        {7, 8, {-1, 0, 1, 2, 3, 4, 5, 6}, {15360, 13312, 11264, 9216, 7168, 5120, 3072, 1024}, 1, 1},
        {2, 2, {0, 1}, {0, 0}, 0, 1},
    };
    for (const SAxisCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.nSrc << " -> " << c.nDst);
        // The same sizes on both axes: rows carry single weights, columns pairs.
        CSpecBuffer buffer(Level(), {c.nSrc, c.nSrc}, {c.nDst, c.nDst});
        const SResizeSpec& spec = buffer.Spec();
        for (const SResizeAxis* pAxis : {&spec.axisX, &spec.axisY}) {
            const bool bPairs = pAxis == &spec.axisX;
            for (int32_t i = 0; i < c.nDst; ++i) {
                EXPECT_EQ(pAxis->pnIndex[i], c.anIndex[i]) << i;
                // Rows store one weight per position; columns store pairs whose second entry is
                // that weight and whose first is its complement to 16384.
                const int32_t w = bPairs ? pAxis->psWeight[2 * i + 1] : pAxis->psWeight[i];
                EXPECT_EQ(w, c.anWeight[i]) << i;
                if (bPairs) {
                    EXPECT_EQ(pAxis->psWeight[2 * i], 16384 - c.anWeight[i]) << i;
                }
            }
            EXPECT_EQ(pAxis->nBelow, c.nBelow);
            EXPECT_EQ(pAxis->nAbove, c.nAbove);
        }
    }
}

TEST_P(ResizeRecord, WholeSourceCoordinateRoundsByLevel) {
    // 3 -> 7, position 3: coordinate exactly 1.0. Levels 0-4 round twice and land on it;
    // level 5 fuses and falls just below it, taking the previous index with full weight.
    CSpecBuffer buffer(Level(), {3, 3}, {7, 7});
    const SResizeAxis& axis = buffer.Spec().axisY;
    // Level 5's index 0 with weight 16384 and the other levels' index 1 with weight 0 select the
    // same pixel.
    EXPECT_EQ(axis.pnIndex[3], Level() == 5 ? 0 : 1);
    EXPECT_EQ(axis.psWeight[3], Level() == 5 ? 16384 : 0);
}

// Each size refusal must leave the 0xCD-filled record buffer as it was.
TEST_P(ResizeRecord, SizeChecksWriteNothing) {
    struct {
        SImageSize src, dst;
        ImageStatus status;
    } const kCases[] = {
        {{0, -4}, {8, 8}, IMG_WRN_NOTHING_DONE},
        {{4, 4}, {-8, 8}, IMG_ERR_SIZE},
        {{1, 100}, {8, 8}, IMG_ERR_SIZE},
        {{100, 1}, {8, 8}, IMG_ERR_SIZE},
    };
    std::vector<uint8_t> abBuffer(4096, 0xCD);
    for (const auto& c : kCases) {
        EXPECT_EQ(g_apfnInitLinearResize[Level() + 1](c.src, c.dst, (SResizeSpec*)abBuffer.data()), c.status);
        for (uint8_t b : abBuffer) ASSERT_EQ(b, 0xCD);
    }
    EXPECT_EQ(g_apfnInitLinearResize[Level() + 1]({4, 4}, {8, 8}, nullptr), IMG_ERR_NULL_PTR);
}

// Order pinned here: null pointers, then a zero size, which wins even over a zeroed record, then
// the record, then the channel count before a negative size. A size over the prepared 8 x 8 is
// clipped with a warning.
TEST_P(ResizeRecord, BufferSizeChecksAndClipping) {
    CSpecBuffer buffer(Level(), {100, 80}, {8, 8});
    const GetResizeBufferSizeFn pfn = g_apfnGetResizeBufferSize[Level() + 1];
    std::vector<uint8_t> abZero(1024, 0);
    int32_t cb = -77;
    EXPECT_EQ(pfn(nullptr, {8, 8}, 3, &cb), IMG_ERR_NULL_PTR);
    EXPECT_EQ(pfn(buffer.Buffer(), {8, 8}, 3, nullptr), IMG_ERR_NULL_PTR);
    EXPECT_EQ(pfn((SResizeSpec*)abZero.data(), {0, 8}, 2, &cb), IMG_WRN_NOTHING_DONE);
    EXPECT_EQ(pfn((SResizeSpec*)abZero.data(), {8, 8}, 3, &cb), IMG_ERR_BAD_SPEC);
    EXPECT_EQ(pfn(buffer.Buffer(), {-8, 8}, 2, &cb), IMG_ERR_CHANNELS);
    EXPECT_EQ(pfn(buffer.Buffer(), {-8, 8}, 3, &cb), IMG_ERR_SIZE);
    // None of the refusals wrote the count.
    EXPECT_EQ(cb, -77);

    EXPECT_EQ(pfn(buffer.Buffer(), {16, 16}, 3, &cb), IMG_WRN_CLIPPED);
    EXPECT_EQ(cb, 320);
    EXPECT_EQ(pfn(buffer.Buffer(), {4, 8}, 3, &cb), IMG_OK);
    // Every count here fits 32 + 32 + 2 * (width * channels * 4 rounded up to 32) + 64: 4 x 3
    // gives 48 -> 64 and 256, 8 x 3 gives 96 and 320.
    EXPECT_EQ(cb, 256);
    EXPECT_EQ(pfn(buffer.Buffer(), {8, 3}, 1, &cb), IMG_OK);
    EXPECT_EQ(cb, 32 + 32 + 2 * 32 + 64);
    EXPECT_EQ(pfn(buffer.Buffer(), {8, 8}, 4, &cb), IMG_OK);
    EXPECT_EQ(cb, 32 + 32 + 2 * 128 + 64);
}

KORLAN_INSTANTIATE_FOR_LEVELS(ResizeRecord);

// floor((2i + 1) * S - D) / (2D)) and the Q14 fraction, in integers.
void ExactCoordinate(int64_t i, int64_t S, int64_t D, int32_t* pnIndex, int64_t* pnFractionQ14) {
    // The source coordinate of destination centre i is (i + 0.5) * S / D - 0.5, kept over 2D so it
    // stays integral. Division truncates toward zero, so a negative numerator is floored by hand:
    // 2 -> 8, i = 0 gives -6 / 16, index -1 and fraction (-6 + 16) * 16384 / 16 = 10240.
    const int64_t nNum = (2 * i + 1) * S - D, nDen = 2 * D;
    const int64_t nFloor = nNum >= 0 ? nNum / nDen : -((-nNum + nDen - 1) / nDen);
    *pnIndex = (int32_t)nFloor;
    *pnFractionQ14 = ((nNum - nFloor * nDen) * 16384) / nDen;
}

// Sizes run from 2, the least that linear accepts, to 3000, and every third case uses the 8 x 8
// destination. Level 0 is checked against exact arithmetic, then each higher runnable level
// against level 0.
TEST(ResizeRecordLevels, RecordsAgreeWithExactArithmeticAndAcrossLevels) {
    const int32_t nTop = HighestRunnableLevel();
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    std::uniform_int_distribution<int32_t> size(2, 3000);
    for (int iCase = 0; iCase < 300; ++iCase) {
        const SImageSize src{size(rng), size(rng)};
        const SImageSize dst{iCase % 3 == 0 ? 8 : size(rng), iCase % 3 == 0 ? 8 : size(rng)};
        SCOPED_TRACE(testing::Message() << src.nWidth << "x" << src.nHeight << " -> " << dst.nWidth << "x"
                                        << dst.nHeight);
        CSpecBuffer reference(0, src, dst);
        for (const SResizeAxis* pAxis : {&reference.Spec().axisX, &reference.Spec().axisY}) {
            const bool bPairs = pAxis == &reference.Spec().axisX;
            const int32_t D = pAxis->nDstReduced;
            // With D a power of two no larger than 2048, 16384 / (2D) is whole, so the Q14
            // fraction is exact and must match; otherwise the rounded coordinate may be one Q14
            // step off.
            const bool bExactRatio = (D & (D - 1)) == 0; // power of two
            for (int32_t i = 0; i < pAxis->nDstSize; ++i) {
                int32_t nIndex;
                int64_t nFraction;
                ExactCoordinate(i, pAxis->nSrcReduced, D, &nIndex, &nFraction);
                const int32_t w = bPairs ? pAxis->psWeight[2 * i + 1] : pAxis->psWeight[i];
                if (bExactRatio) {
                    ASSERT_EQ(pAxis->pnIndex[i], nIndex) << i;
                    ASSERT_EQ(w, nFraction) << i;
                } else {
                    // Rounded: the Q14 coordinate within one step of the exact one.
                    const int64_t nGot = int64_t{pAxis->pnIndex[i]} * 16384 + w;
                    ASSERT_LE(std::abs(nGot - (int64_t{nIndex} * 16384 + nFraction)), 1) << i;
                }
            }
        }
        for (int32_t nLevel = 1; nLevel <= nTop; ++nLevel) {
            CSpecBuffer other(nLevel, src, dst);
            const SResizeSpec &a = reference.Spec(), &b = other.Spec();
            for (int axis = 0; axis < 2; ++axis) {
                const SResizeAxis& x = axis ? a.axisX : a.axisY;
                const SResizeAxis& y = axis ? b.axisX : b.axisY;
                const int nPerPosition = axis ? 2 : 1;
                for (int32_t i = 0; i < x.nDstSize; ++i) {
                    // Index nPerPosition * i + nPerPosition - 1 picks the row weight, or the
                    // second weight of a column pair.
                    const int32_t wx = x.psWeight[nPerPosition * i + nPerPosition - 1];
                    const int32_t wy = y.psWeight[nPerPosition * i + nPerPosition - 1];
                    if (x.pnIndex[i] == y.pnIndex[i] && wx == wy) continue;
                    // Only level 5 may differ, and only by moving a whole-number coordinate
                    // to the previous index with full weight.
                    ASSERT_EQ(nLevel, 5) << "position " << i;
                    ASSERT_EQ(y.pnIndex[i], x.pnIndex[i] - 1) << i;
                    ASSERT_EQ(wx, 0) << i;
                    ASSERT_EQ(wy, 16384) << i;
                }
                // Border counts must match except at level 5 with a destination that is not a
                // power of two, where a moved index may change them.
                if (nLevel < 5 || (x.nDstReduced & (x.nDstReduced - 1)) == 0) {
                    EXPECT_EQ(x.nBelow, y.nBelow);
                    EXPECT_EQ(x.nAbove, y.nAbove);
                }
            }
        }
    }
}

} // namespace
} // namespace korlan
