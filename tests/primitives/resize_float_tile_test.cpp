// The floating-point resize path as ResizeLinear reaches it: records with float tables made
// here, every border kind, offsets and clipping, compared with a pixel-by-pixel reference.
#include <gtest/gtest.h>

#include <cstring>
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
using testing_support::LevelAndCaseTest;
using testing_support::LevelTest;

struct STileCase {
    const char* pszName;
    SImageSize src, dst;
    SImagePoint offset;
    SImageSize tile;
    int32_t nBorder;
};

void PrintTo(const STileCase& c, std::ostream* pOs) { *pOs << c.pszName; }

const STileCase kTileCases[] = {
    // Enlarging: border bands and strips on every side, repeated row indices.
    {"Enlarge2x2Replicate", {2, 2}, {8, 8}, {0, 0}, {8, 8}, IMG_BORDER_REPLICATE},
    {"Enlarge2x2Reflect", {2, 2}, {8, 8}, {0, 0}, {8, 8}, IMG_BORDER_REFLECT},
    {"Enlarge7x5Reflect", {7, 5}, {8, 9}, {0, 0}, {8, 9}, IMG_BORDER_REFLECT},
    // Reducing: no border positions, row indices that jump.
    {"Reduce37x29", {37, 29}, {8, 8}, {0, 0}, {8, 8}, IMG_BORDER_REPLICATE},
    {"WideRows", {100, 6}, {61, 5}, {0, 0}, {61, 5}, IMG_BORDER_REPLICATE},
    // A tile inside the destination: every value takes its own row's and column's weights.
    {"OffsetReflect", {13, 9}, {29, 17}, {3, 2}, {20, 11}, IMG_BORDER_REFLECT},
    {"OffsetReplicate", {13, 9}, {29, 17}, {1, 1}, {27, 15}, IMG_BORDER_REPLICATE},
    {"OffsetBottomRight", {13, 9}, {29, 17}, {22, 12}, {7, 5}, IMG_BORDER_REFLECT},
    {"ClippedTile", {13, 9}, {29, 17}, {5, 4}, {40, 40}, IMG_BORDER_REPLICATE},
    {"KindFourIsReplicate", {13, 9}, {29, 17}, {0, 0}, {29, 17}, 4},
    // Outside pixels read from memory around the source.
    {"AllInMemory", {13, 9}, {29, 17}, {0, 0}, {29, 17}, IMG_BORDER_IN_MEM},
    {"AllInMemoryWithReflect", {5, 4}, {11, 9}, {2, 1}, {9, 8}, IMG_BORDER_IN_MEM | IMG_BORDER_REFLECT},
    {"TopBottomInMemory", {13, 9}, {29, 17}, {0, 0}, {29, 17}, 0x30 | IMG_BORDER_REPLICATE},
    {"LeftRightInMemory", {13, 9}, {29, 17}, {0, 0}, {29, 17}, 0xC0 | IMG_BORDER_REFLECT},
};

// A random source with a one-pixel margin that the in-memory flags may read.
SImage RandomImage(SImageSize size, std::mt19937& rng) {
    SImage img(size.nWidth, size.nHeight, 1);
    for (uint8_t& b : img.abData) b = (uint8_t)rng();
    return img;
}

// The tile's source origin: the pixel that pSrc addresses for a tile at this offset.
const uint8_t* TileSource(SImage& img, const SResizeSpec& spec, SImagePoint offset) {
    auto origin = [](int32_t nOffset, const SResizeAxis& axis) {
        return (int32_t)(nOffset * ((double)axis.nSrcReduced / (double)axis.nDstReduced));
    };
    return img.Pixel(origin(offset.nX, spec.axisX), origin(offset.nY, spec.axisY));
}

// Runs ResizeLinear at nLevel into a destination with a row's worth of canary bytes above
// and below; returns the tile, and checks that nothing around it was written.
std::vector<uint8_t> RunTile(int32_t nLevel, const STileCase& c, CSpecBuffer& spec, SImage& img, ImageStatus* pStatus) {
    const int32_t w = std::min(c.tile.nWidth, c.dst.nWidth - c.offset.nX);
    const int32_t h = std::min(c.tile.nHeight, c.dst.nHeight - c.offset.nY);
    const int32_t nDstStep = 3 * w + 7;
    CCanaryImage dst(3 * w, h, nDstStep, 2, nDstStep + 2);
    dst.Fill(0xEE);
    int32_t cbBuffer = 0;
    EXPECT_GE(g_apfnGetResizeBufferSize[nLevel + 1](spec.Buffer(), c.tile, 3, &cbBuffer), 0);
    CGuardedBuffer buffer((size_t)cbBuffer);
    *pStatus = g_apfnResizeLinear[nLevel + 1](TileSource(img, spec.Spec(), c.offset), img.nStep, dst.First(), nDstStep,
                                              c.offset, c.tile, c.nBorder, nullptr, spec.Buffer(), buffer.Data());
    EXPECT_EQ(dst.ChangedCanary(0xEE), "");
    return dst.Rows();
}

class FloatTileTest : public LevelAndCaseTest<STileCase> {};

TEST_P(FloatTileTest, MatchesReference) {
    const STileCase& c = Case();
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    SImage img = RandomImage(c.src, rng);
    CSpecBuffer spec(0, c.src, c.dst);
    SFloatTables tables(spec.Spec(), rng);
    ImageStatus status = IMG_ERR_MODE;
    const std::vector<uint8_t> abTile = RunTile(Level(), c, spec, img, &status);
    const bool bClipped = c.tile.nWidth > c.dst.nWidth || c.tile.nHeight > c.dst.nHeight;
    EXPECT_EQ(status, bClipped ? IMG_WRN_CLIPPED : IMG_OK);
    const int32_t w = std::min(c.tile.nWidth, c.dst.nWidth - c.offset.nX);
    const int32_t h = std::min(c.tile.nHeight, c.dst.nHeight - c.offset.nY);
    EXPECT_EQ(abTile, ReferenceResizeFloat(Level(), spec.Spec(), img, c.offset, w, h, c.nBorder));
}

KORLAN_INSTANTIATE_FOR_LEVELS_AND_CASES(FloatTileTest, kTileCases);

// Levels 0 to 3 agree byte for byte, and so do levels 4 and 5, whatever the reference says.
TEST(FloatTileLevels, EachGroupGivesIdenticalBytes) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    const int32_t nHighest = HighestRunnableLevel();
    for (const STileCase& c : kTileCases) {
        SImage img = RandomImage(c.src, rng);
        CSpecBuffer spec(0, c.src, c.dst);
        SFloatTables tables(spec.Spec(), rng, -0.25f, 1.25f);
        std::vector<uint8_t> aabGroupFirst[2];
        for (int32_t nLevel = 0; nLevel <= nHighest; ++nLevel) {
            ImageStatus status;
            const std::vector<uint8_t> abTile = RunTile(nLevel, c, spec, img, &status);
            std::vector<uint8_t>& abFirst = aabGroupFirst[IsFusedLevel(nLevel)];
            if (abFirst.empty())
                abFirst = abTile;
            else
                EXPECT_EQ(abTile, abFirst) << c.pszName << " level " << nLevel;
        }
    }
}

class FloatBorderTest : public LevelTest {};

TEST_P(FloatBorderTest, ReplicateEdgePixelsKeepTheEdgeForAnyFiniteWeight) {
    const SImageSize src = {2, 2}, dst = {8, 8};
    SImage img(2, 2);
    const uint8_t abPixels[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    memcpy(img.Pixel(0, 0), abPixels, 6);
    memcpy(img.Pixel(0, 1), abPixels + 6, 6);
    CSpecBuffer spec(0, src, dst);
    std::mt19937 rng(3);
    SFloatTables tables(spec.Spec(), rng);
    // Outrageous weights: only the edge case keeps the corners at the edge pixels.
    const float afWild[8] = {1e30f, -1e30f, 7.0f, -3.0f, 0.5f, 1e-30f, -123.0f, 3e38f};
    for (int i = 0; i < 8; ++i) tables.afRow[i] = tables.afColumn[i] = afWild[i];
    const STileCase c = {"corners", src, dst, {0, 0}, dst, IMG_BORDER_REPLICATE};
    ImageStatus status;
    const std::vector<uint8_t> abTile = RunTile(Level(), c, spec, img, &status);
    ASSERT_EQ(status, IMG_OK);
    // Indices -1, -1, 0, 0, 0, 0, 1, 1: two border positions at each end of both axes.
    for (int32_t j : {0, 1, 6, 7})
        for (int32_t k : {0, 1, 6, 7})
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(abTile[(size_t)(8 * j + k) * 3 + ch], img.At(k < 4 ? 0 : 1, j < 4 ? 0 : 1, ch))
                    << "row " << j << " column " << k;
}

// A left reflect strip pixel is A + ((lower first - A) + wx * d) * wy, where A blends the
// upper row's taps. Forming the lower row's blend on its own first gives 195.49998 (195)
// here instead of 195.5 (196), at either level group.
TEST_P(FloatBorderTest, ReflectStripNeverFormsTheLowerRowBlend) {
    const SImageSize src = {2, 2}, dst = {8, 8};
    SImage img(2, 2);
    const uint8_t abUpper[6] = {100, 100, 100, 40, 40, 40}, abLower[6] = {207, 207, 207, 222, 222, 222};
    memcpy(img.Pixel(0, 0), abUpper, 6);
    memcpy(img.Pixel(0, 1), abLower, 6);
    CSpecBuffer spec(0, src, dst);
    std::mt19937 rng(5);
    SFloatTables tables(spec.Spec(), rng);
    // Column 0 has index -1 (taps 1 and 0); row 2 has index 0 (rows 0 and 1).
    tables.afColumn[0] = 0x1.bbab48p-1f;
    tables.afRow[2] = 0x1.c4eb68p-1f;
    const STileCase c = {"strip", src, dst, {0, 0}, dst, IMG_BORDER_REFLECT};
    ImageStatus status;
    const std::vector<uint8_t> abTile = RunTile(Level(), c, spec, img, &status);
    ASSERT_EQ(status, IMG_OK);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(abTile[(size_t)(8 * 2 + 0) * 3 + ch], 196);
}

TEST_P(FloatBorderTest, BadKindsAreRefusedBeforeAnythingIsWritten) {
    const SImageSize src = {5, 5}, dst = {8, 8};
    SImage img(5, 5);
    CSpecBuffer spec(0, src, dst);
    std::mt19937 rng(4);
    SFloatTables tables(spec.Spec(), rng);
    std::vector<uint8_t> abDst(8 * 8 * 3, 0xEE), abBuffer(4096, 0xAB);
    for (int32_t nBorder : {0, 2, 0x10, 0x32, 0xF2, 0x101, -1}) {
        EXPECT_EQ(g_apfnResizeLinear[Level() + 1](img.pOrigin, img.nStep, abDst.data(), 24, {0, 0}, dst, nBorder,
                                                  nullptr, spec.Buffer(), abBuffer.data()),
                  IMG_ERR_BORDER)
            << nBorder;
        EXPECT_EQ(abDst, std::vector<uint8_t>(abDst.size(), 0xEE));
        EXPECT_EQ(abBuffer, std::vector<uint8_t>(abBuffer.size(), 0xAB));
    }
}

// No record that InitLinearResize builds has a negative border count. A damaged one that does
// gets no border rows or columns on either path, the tile of counts of 0, and nothing outside
// the tile is written.
TEST_P(FloatBorderTest, NegativeRecordCountsGiveNoBorderOnEitherPath) {
    const SImageSize src = {5, 4}, dst = {11, 9};
    std::mt19937 rng(6);
    SImage img = RandomImage(src, rng);
    for (int32_t bIntegerWeights : {1, 0}) {
        CSpecBuffer spec(0, src, dst);
        SFloatTables tables(spec.Spec(), rng);
        spec.Spec().bIntegerWeights = bIntegerWeights;
        auto runWithCounts = [&](int32_t nCount) {
            for (SResizeAxis* pAxis : {&spec.Spec().axisX, &spec.Spec().axisY}) pAxis->nBelow = pAxis->nAbove = nCount;
            const STileCase c = {"counts", src, dst, {0, 0}, dst, IMG_BORDER_REFLECT};
            ImageStatus status;
            std::vector<uint8_t> abTile = RunTile(Level(), c, spec, img, &status);
            EXPECT_EQ(status, IMG_OK) << "counts " << nCount;
            return abTile;
        };
        const std::vector<uint8_t> abNoBorder = runWithCounts(0);
        EXPECT_EQ(runWithCounts(-2), abNoBorder) << "integer weights " << bIntegerWeights;
    }
}

KORLAN_INSTANTIATE_FOR_LEVELS(FloatBorderTest);

// Which path ResizeLinear takes. (Records that select the float path without tables are
// refused by the entry; resize_linear_test covers that.)
class FloatPathChoiceTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        std::mt19937 rng(11);
        for (uint8_t& b : m_Img.abData) b = (uint8_t)rng();
    }
    ImageStatus Run(std::vector<uint8_t>* pabDst) {
        pabDst->assign(8 * 8 * 3, 0xEE);
        std::vector<uint8_t> abBuffer(1024);
        return g_apfnResizeLinear[Level() + 1](m_Img.pOrigin, m_Img.nStep, pabDst->data(), 24, {0, 0}, {8, 8},
                                               IMG_BORDER_REFLECT, nullptr, m_Spec.Buffer(), abBuffer.data());
    }
    std::vector<uint8_t> Reference() {
        return ReferenceResizeFloat(Level(), m_Spec.Spec(), m_Img, {0, 0}, 8, 8, IMG_BORDER_REFLECT);
    }

    SImage m_Img{3, 3};
    CSpecBuffer m_Spec{0, {3, 3}, {8, 8}};
};

TEST_P(FloatPathChoiceTest, IntegerWeightsOfOneIgnoreTheFloatTables) {
    std::vector<uint8_t> abInteger, abWithTables;
    ASSERT_EQ(Run(&abInteger), IMG_OK);
    std::mt19937 rng(12);
    SFloatTables tables(m_Spec.Spec(), rng);
    m_Spec.Spec().bIntegerWeights = 1;
    ASSERT_EQ(Run(&abWithTables), IMG_OK);
    EXPECT_EQ(abWithTables, abInteger);
    for (int32_t bIntegerWeights : {0, 2, -1}) {
        m_Spec.Spec().bIntegerWeights = bIntegerWeights;
        std::vector<uint8_t> abFloat;
        ASSERT_EQ(Run(&abFloat), IMG_OK);
        EXPECT_EQ(abFloat, Reference()) << bIntegerWeights;
    }
}

TEST_P(FloatPathChoiceTest, AlternateTableServesWhenThePrimaryIsMissing) {
    std::mt19937 rng(13);
    SFloatTables tables(m_Spec.Spec(), rng);
    std::vector<uint8_t> abPrimary, abAlternate;
    ASSERT_EQ(Run(&abPrimary), IMG_OK);
    SResizeSpec& spec = m_Spec.Spec();
    std::swap(spec.axisX.pfWeight, spec.axisX.pfWeightAlt);
    std::swap(spec.axisY.pfWeight, spec.axisY.pfWeightAlt);
    ASSERT_EQ(Run(&abAlternate), IMG_OK);
    EXPECT_EQ(abAlternate, abPrimary);
}

KORLAN_INSTANTIATE_FOR_LEVELS(FloatPathChoiceTest);

} // namespace
} // namespace resize_test
} // namespace korlan
