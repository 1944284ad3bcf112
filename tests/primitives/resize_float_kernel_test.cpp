// The arithmetic and row kernels of the floating-point resize, level by level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "resize_float_test_support.h"
#include "support/canary_image.h"
#include "support/guarded_memory.h"

namespace korlan {
namespace resize_test {
namespace {

using testing_support::CCanaryImage;
using testing_support::CGuardedBuffer;
using testing_support::LevelTest;

// Fixture giving the kernels of the level each instance runs.
class FloatKernelTest : public LevelTest {
protected:
    SFloatKernels Kernels() const { return FloatKernels(Level()); }
};

// Two units in the last place below the float nearest to 1/6: 3 * w is then exactly 0.5
// minus a little, which the product's own rounding takes back to 0.5.
float SixthMinusTwoUlps() {
    const float fSixth = 1.0f / 6.0f;
    // Each nextafter toward 0 steps down to the next representable float, so this is two steps
    // below 1/6.
    return std::nextafter(std::nextafter(fSixth, 0.0f), 0.0f);
}

TEST_P(FloatKernelTest, BlendOfOneAndFourAtASixthRoundsByLevelGroup) {
    const float fBlend = Kernels().pfnBlend(1.0f, 4.0f, SixthMinusTwoUlps());
    if (IsFusedLevel(Level())) {
        EXPECT_EQ(fBlend, std::nextafter(1.5f, 0.0f));
        EXPECT_EQ(Kernels().pfnRound(fBlend), 1);
    } else {
        EXPECT_EQ(fBlend, 1.5f);
        EXPECT_EQ(Kernels().pfnRound(fBlend), 2); // the tie goes to the even 2
    }
}

TEST_P(FloatKernelTest, RoundToByteScalarAndVector) {
    // Ties go to even (2.5 to 2, 3.5 to 4, 0.5 to 0, 127.5 and 128.5 to 128). Values below 0 give
    // 0, values above 255 give 255, and NaN and infinities give 0.
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float v;
        uint8_t n;
    } aCases[] = {
        {2.5f, 2},      {3.5f, 4},       {-0.4f, 0},  {254.5f, 254}, {255.4f, 255}, {fNan, 0}, {0.5f, 0},
        {127.5f, 128},  {128.5f, 128},   {1e6f, 255}, {3e9f, 0},     {-3e9f, 0}, // beyond int32: the most negative value, hence 0
        {HUGE_VALF, 0}, {-HUGE_VALF, 0},
    };
    // The same values through the vertical kernel (upper = lower = v, so the blend is v),
    // in a row long enough for every vector width and the scalar tail.
    const int32_t nValues = 37;
    std::vector<float> afRow(nValues);
    std::vector<uint8_t> abOut(nValues);
    for (const auto& c : aCases) {
        EXPECT_EQ(Kernels().pfnRound(c.v), c.n) << c.v;
        std::fill(afRow.begin(), afRow.end(), c.v);
        // Equal upper and lower rows make the blend v at any weight, so 0.25 tests only the
        // rounding, over vector and scalar paths alike.
        Kernels().pfnVertical(abOut.data(), nValues, 0.25f, afRow.data(), afRow.data());
        for (int32_t i = 0; i < nValues; ++i) ASSERT_EQ(abOut[i], c.n) << c.v << " at " << i;
    }
}

TEST_P(FloatKernelTest, VerticalRowFusesAllButTheLastValuesModFour) {
    const float w = SixthMinusTwoUlps();
    for (int32_t nCols : {1, 5, 8, 11, 21, 43}) {
        // Three values per column; column counts of 1 to 43 give row lengths that are and are not
        // multiples of the vector widths.
        const int32_t nValues = 3 * nCols;
        const std::vector<float> afUpper(nValues, 1.0f), afLower(nValues, 4.0f);
        std::vector<uint8_t> abOut(nValues, 0xEE);
        Kernels().pfnVertical(abOut.data(), nValues, w, afUpper.data(), afLower.data());
        const int32_t nFused = FusedValueCount(Level(), nValues); // nCols 5: 12 of 15; nCols 8: all 24
        // The first nFused values take the same route as the fused blend test and round to 1; the
        // remaining values round to 2.
        for (int32_t i = 0; i < nValues; ++i)
            ASSERT_EQ(abOut[i], i < nFused ? 1 : 2) << "nCols " << nCols << " value " << i;
    }
}

TEST_P(FloatKernelTest, VerticalRowMatchesReferenceAtEveryLengthAndAlignment) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    std::uniform_real_distribution<float> value(-20.0f, 280.0f), weight(-0.5f, 1.5f);
    // Four spare floats leave room for the 4- and 2-byte shifts of the upper row. The output has
    // one spare byte on each side as a sentinel.
    std::vector<float> afUpper(80 + 4), afLower(80 + 4);
    std::vector<uint8_t> abOut(80 + 2);
    for (int32_t nValues = 1; nValues <= 70; ++nValues) {
        // Upper row aligned, one float past alignment, and not float-aligned at all.
        for (size_t nByteShift : {0, 4, 2}) {
            // A float pointer that may be misaligned by 2 bytes. The values therefore go in
            // through memcpy from aUpper, which also feeds the reference.
            float* pfUpper = (float*)((uint8_t*)afUpper.data() + nByteShift);
            float aUpper[80];
            for (int32_t i = 0; i < nValues; ++i) {
                aUpper[i] = value(rng);
                afLower[i] = value(rng);
            }
            memcpy(pfUpper, aUpper, sizeof(float) * nValues);
            const float w = weight(rng);
            std::fill(abOut.begin(), abOut.end(), 0xEE);
            // Output starts at byte 1, so bytes 0 and 1 + nValues must still hold 0xEE afterwards.
            Kernels().pfnVertical(abOut.data() + 1, nValues, w, pfUpper, afLower.data());
            const int32_t nFused = FusedValueCount(Level(), nValues);
            for (int32_t i = 0; i < nValues; ++i)
                ASSERT_EQ(abOut[1 + i], ReferenceRound(ReferenceBlend(aUpper[i], afLower[i], w, i < nFused)))
                    << "length " << nValues << " shift " << nByteShift << " value " << i;
            EXPECT_EQ(abOut[0], 0xEE);
            EXPECT_EQ(abOut[1 + nValues], 0xEE) << "written past the row, length " << nValues;
        }
    }
}

TEST_P(FloatKernelTest, HorizontalRowMatchesReferenceAndReadsOnlyItsPixels) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    const int32_t nSrcPixels = 50;
    // The source row ends right before an inaccessible page; the last column's pair of
    // pixels is the last 6 bytes, so any read beyond a pair faults.
    CGuardedBuffer row(3 * nSrcPixels);
    for (int32_t i = 0; i < 3 * nSrcPixels; ++i) row.Data()[i] = (uint8_t)rng();
    // The highest start pixel is nSrcPixels - 2, so each column's pair (x, x + 1) lies within the
    // row.
    std::uniform_int_distribution<int32_t> pixel(0, nSrcPixels - 2);
    std::uniform_real_distribution<float> weight(-0.5f, 1.5f);
    for (int32_t nCols = 1; nCols <= 40; ++nCols) {
        std::vector<int32_t> anOffset(nCols);
        std::vector<float> afWeight(nCols);
        for (int32_t k = 0; k < nCols; ++k) {
            anOffset[k] = 3 * pixel(rng);
            afWeight[k] = weight(rng);
        }
        // Forcing the last column onto the last pair means that any read past that pair touches
        // the guard page and faults.
        anOffset[nCols - 1] = 3 * (nSrcPixels - 2);
        // One spare float after the 3 * nCols outputs detects a write past the row.
        std::vector<float> afOut(3 * nCols + 1, -1.0f);
        Kernels().pfnHorizontal(row.Data(), nCols, anOffset.data(), afWeight.data(), afOut.data());
        for (int32_t k = 0; k < nCols; ++k)
            for (int ch = 0; ch < 3; ++ch) {
                const uint8_t* p = row.Data() + anOffset[k];
                // Each output is the blend of a channel in the pixel and in the next pixel. Unlike
                // the vertical kernel, the whole row follows IsFusedLevel, not FusedValueCount.
                const float fExpected = ReferenceBlend(p[ch], p[3 + ch], afWeight[k], IsFusedLevel(Level()));
                ASSERT_EQ(afOut[3 * k + ch], fExpected) << "nCols " << nCols << " column " << k << " channel " << ch;
            }
        EXPECT_EQ(afOut[3 * nCols], -1.0f) << "written past the row, nCols " << nCols;
    }
}

// Each destination row from source rows (r, r + 1) at weight wy, straight from the formulas.
std::vector<uint8_t> ReferenceInterior(int32_t nLevel, const SImage& img, const std::vector<int32_t>& anRow,
                                       const std::vector<int32_t>& anOffset, const std::vector<float>& afRowWeight,
                                       const std::vector<float>& afColumnWeight) {
    const int32_t nCols = (int32_t)anOffset.size(), nRows = (int32_t)anRow.size();
    const bool bFused = IsFusedLevel(nLevel);
    std::vector<uint8_t> out((size_t)nCols * nRows * 3);
    for (int32_t j = 0; j < nRows; ++j)
        for (int32_t k = 0; k < nCols; ++k)
            for (int ch = 0; ch < 3; ++ch) {
                // Offsets are in bytes, so dividing by 3 gives the pixel column x of the pair (x,
                // x + 1).
                const int32_t x = anOffset[k] / 3;
                auto h = [&](int32_t y) {
                    return ReferenceBlend(img.At(x, y, ch), img.At(x + 1, y, ch), afColumnWeight[k], bFused);
                };
                const int32_t i = 3 * k + ch;
                // The output rows are packed at 3 * nCols bytes each. Only values below
                // FusedValueCount of the row's length use the fused vertical blend.
                out[(size_t)3 * nCols * j + i] = ReferenceRound(ReferenceBlend(
                    h(anRow[j]), h(anRow[j] + 1), afRowWeight[j], i < FusedValueCount(nLevel, 3 * nCols)));
            }
    return out;
}

TEST_P(FloatKernelTest, InteriorFollowsRepeatedAndJumpingRowIndices) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    SImage img(23, 14);
    for (uint8_t& b : img.abData) b = (uint8_t)rng();
    // Starts at 1, repeats, steps by one, jumps by two and by five.
    const std::vector<int32_t> anRow = {1, 1, 1, 2, 4, 4, 5, 10, 11, 11, 12};
    std::vector<int32_t> anOffset;
    // Column 0 and column 21 repeat, and the columns jump by up to four. The highest column, 21,
    // still has a right neighbour at 22 in the 23-pixel image, and the highest row index, 12, has
    // row 13 below it.
    for (int32_t x : {0, 0, 1, 3, 4, 7, 8, 12, 15, 16, 20, 21, 21}) anOffset.push_back(3 * x);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    std::vector<float> afRowWeight(anRow.size()), afColumnWeight(anOffset.size());
    for (float& f : afRowWeight) f = weight(rng);
    for (float& f : afColumnWeight) f = weight(rng);
    const int32_t nCols = (int32_t)anOffset.size(), nRows = (int32_t)anRow.size();

    // Five padding bytes after each destination row hold canaries.
    const int32_t nDstStep = 3 * nCols + 5;
    CCanaryImage dst(3 * nCols, nRows, nDstStep);
    dst.Fill(0xEE);
    // Two 32-byte-aligned float rows of 48 values, enough for the 13 columns' 39 values, passed as
    // the last two arguments.
    alignas(32) float afRowA[3 * 16], afRowB[3 * 16];
    ResizeLinearInteriorFloat(g_aResizeKernels[Level()], img.pOrigin, dst.First(), img.nStep, nDstStep, nCols, nRows,
                              anRow.data(), anOffset.data(), afRowWeight.data(), afColumnWeight.data(), afRowA, afRowB);
    // The destination rows must match the reference byte for byte, and no canary around or between
    // them may change from 0xEE.
    EXPECT_EQ(dst.Rows(), ReferenceInterior(Level(), img, anRow, anOffset, afRowWeight, afColumnWeight));
    EXPECT_EQ(dst.ChangedCanary(0xEE), "");
}

KORLAN_INSTANTIATE_FOR_LEVELS(FloatKernelTest);

} // namespace
} // namespace resize_test
} // namespace korlan
