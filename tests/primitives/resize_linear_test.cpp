// ResizeLinear: entry checks and their order, untouched outputs, clipping, the border rules
// on known values and the refusal of records that select the floating-point weights.
#include <gtest/gtest.h>

#include <functional>

#include "resize_test_support.h"

namespace korlan {
namespace {

using resize_test::CSpecBuffer;
using resize_test::ReadTile;
using resize_test::ReferenceResize;
using resize_test::SImage;
using testing_support::LevelTest;

// Fill byte for every output and work buffer; any byte that differs from it after a call shows
// that the call wrote there.
constexpr uint8_t kCanary = 0xA5;

// A destination image of the prepared size, canary-filled, and a canary-filled work buffer.
struct SOutputs {
    // Rows are 3 * w + 7 bytes, 31 for w = 8, so the stride differs from the packed row width and
    // the padding after each row is covered by Untouched too.
    int32_t nStep;
    std::vector<uint8_t> abDst, abWork;
    SOutputs(int32_t w, int32_t h) : nStep(3 * w + 7), abDst((size_t)nStep * h, kCanary), abWork(4096, kCanary) {}
    // Address of the pixel at offset in abDst, three bytes per pixel: offset {1, 1} with nStep 31
    // lands at byte 31 + 3 = 34.
    uint8_t* Tile(SImagePoint offset) { return abDst.data() + (size_t)offset.nY * nStep + 3 * offset.nX; }
    // True only when every byte of the destination, padding included, and every byte of the
    // 4096-byte work buffer still holds the canary.
    bool Untouched() const {
        for (uint8_t b : abDst)
            if (b != kCanary) return false;
        for (uint8_t b : abWork)
            if (b != kCanary) return false;
        return true;
    }
};

// The 2 x 2 source of the worked example, all channels equal: rows (0, 160) and (80, 240).
SImage WorkedSource() {
    // Each pixel's three channels get the same value, so the tests can compare channel 0 with one
    // expected number per pixel.
    SImage img(2, 2);
    const uint8_t kValues[2][2] = {{0, 160}, {80, 240}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) memset(img.Pixel(x, y), kValues[y][x], 3);
    return img;
}

// Parameterized over levels; every call goes through g_apfnResizeLinear indexed with Level() + 1.
class ResizeLinearChecks : public LevelTest {
protected:
    // Passes nullptr as the border value, so none of these cases supplies one.
    ImageStatus Run(const uint8_t* pSrc, uint8_t* pDst, SImagePoint offset, SImageSize size, int32_t nBorder,
                    const SResizeSpec* pSpec, uint8_t* pBuffer, int32_t nSrcStep = 12, int32_t nDstStep = 31) {
        return g_apfnResizeLinear[Level() + 1](pSrc, nSrcStep, pDst, nDstStep, offset, size, nBorder, nullptr, pSpec,
                                               pBuffer);
    }
};

// One call that must be refused: the arguments, which pointer to null or replace, and the status
// it must return.
struct SCheckCase {
    const char* pszName;
    int32_t nBorder;
    SImagePoint offset;
    SImageSize size;
    std::function<void(SResizeSpec&)> fnEditRecord; // null: the record as built
    int nNull;                                      // 0 none, 1 src, 2 dst, 3 spec, 4 buffer, 5 no record
    ImageStatus status;
};

// The cases pair two faults to pin the order of the checks: border before null pointers, null
// pointers before a zero size, a zero size before the record, the record before a negative size,
// and antialiasing before the interpolation kind. Whatever the refusal, neither the destination
// nor the work buffer may be written.
TEST_P(ResizeLinearChecks, EveryRefusalInItsOrderLeavesTheOutputsUntouched) {
    // Static so the captureless lambdas below can name it; it gives them a non-null weight table,
    // yet each of those records is still refused.
    static float afWeights[8];
    const SCheckCase kCases[] = {
        {"BorderZero", 0, {0, 0}, {8, 8}, nullptr, 0, IMG_ERR_BORDER},
        {"BorderTwo", 2, {0, 0}, {8, 8}, nullptr, 0, IMG_ERR_BORDER},
        {"FlagWithoutRule", 0x10, {0, 0}, {8, 8}, nullptr, 0, IMG_ERR_BORDER},
        {"BitAboveEight", 0x101, {0, 0}, {8, 8}, nullptr, 0, IMG_ERR_BORDER},
        {"MinusOne", -1, {0, 0}, {8, 8}, nullptr, 0, IMG_ERR_BORDER},
        {"BorderBeforeNull", 0, {0, 0}, {8, 8}, nullptr, 1, IMG_ERR_BORDER},
        {"NullSource", 1, {0, 0}, {8, 8}, nullptr, 1, IMG_ERR_NULL_PTR},
        {"NullDestination", 1, {0, 0}, {8, 8}, nullptr, 2, IMG_ERR_NULL_PTR},
        {"NullRecordBeforeZeroSize", 1, {0, 0}, {0, 8}, nullptr, 3, IMG_ERR_NULL_PTR},
        {"NullBuffer", 3, {0, 0}, {8, 8}, nullptr, 4, IMG_ERR_NULL_PTR},
        {"ZeroSizeBeforeRecord", 1, {0, 0}, {0, 8}, nullptr, 5, IMG_WRN_NOTHING_DONE},
        {"ZeroHeight", 1, {0, 0}, {8, 0}, nullptr, 0, IMG_WRN_NOTHING_DONE},
        {"RecordBeforeNegativeSize", 1, {0, 0}, {-1, 8}, nullptr, 5, IMG_ERR_BAD_SPEC},
        {"NegativeSize", 1, {0, 0}, {8, -1}, nullptr, 0, IMG_ERR_SIZE},
        {"OffsetPastWidth", 1, {8, 0}, {8, 8}, nullptr, 0, IMG_ERR_OFFSET},
        {"NegativeOffset", 1, {0, -1}, {8, 8}, nullptr, 0, IMG_ERR_OFFSET},
        {"Antialias", 1, {0, 0}, {8, 8}, [](SResizeSpec& s) { s.bAntialias = 1; }, 0, IMG_ERR_MODE},
        {"AntialiasBeforeKind",
         1,
         {0, 0},
         {8, 8},
         [](SResizeSpec& s) {
             // Both antialiasing and a non-linear kind are set; the antialias refusal must win.
             s.bAntialias = 1;
             s.nInterpolation = 1;
         },
         0,
         IMG_ERR_MODE},
        {"NotLinear", 1, {0, 0}, {8, 8}, [](SResizeSpec& s) { s.nInterpolation = 1; }, 0, IMG_ERR_BAD_SPEC},
        {"FloatWeightsWithoutTables",
         1,
         {0, 0},
         {8, 8},
         [](SResizeSpec& s) { s.bIntegerWeights = 0; },
         0,
         IMG_ERR_BAD_SPEC},
        {"FloatWeightsWithoutRowTable",
         3,
         {0, 0},
         {16, 16},
         [](SResizeSpec& s) {
             // Flag values 0, 2 and -1 are each refused in these cases, even with one float table
             // present, while the built record's value 1 is accepted elsewhere.
             s.bIntegerWeights = 2;
             s.axisX.pfWeight = afWeights;
         },
         0,
         IMG_ERR_BAD_SPEC},
        {"FloatWeightsWithoutColumnTable",
         0xF0,
         {0, 0},
         {8, 8},
         [](SResizeSpec& s) {
             // Border 0xF0 is accepted in the in-memory test below, so this refusal comes from the
             // record alone.
             s.bIntegerWeights = -1;
             s.axisY.pfWeightAlt = afWeights;
         },
         0,
         IMG_ERR_BAD_SPEC},
    };
    const SImage src = WorkedSource();
    for (const SCheckCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        // A fresh record per case, so one case's edits never reach the next.
        CSpecBuffer record(Level(), {2, 2}, {8, 8});
        if (c.fnEditRecord) c.fnEditRecord(record.Spec());
        // Zero-filled bytes that hold no record; cases with nNull 5 pass them as the record
        // pointer.
        std::vector<uint8_t> abNoRecord(1024, 0);
        SOutputs out(8, 8);
        const SResizeSpec* pSpec = c.nNull == 3   ? nullptr
                                   : c.nNull == 5 ? (SResizeSpec*)abNoRecord.data()
                                                  : record.Buffer();
        // Each pointer becomes nullptr only when nNull names it; the steps are the real ones of
        // the source and the destination.
        EXPECT_EQ(Run(c.nNull == 1 ? nullptr : src.pOrigin, c.nNull == 2 ? nullptr : out.abDst.data(), c.offset, c.size,
                      c.nBorder, pSpec, c.nNull == 4 ? nullptr : out.abWork.data(), src.nStep, out.nStep),
                  c.status);
        // Checked for the nothing-done warnings as well, so a zero size must return before
        // anything is written.
        EXPECT_TRUE(out.Untouched());
    }
}

// Expected tiles of the worked example; -1 marks interior pixels, checked against the reference.
const int kReplicate[8][8] = {{0, 0, 20, 60, 100, 140, 160, 160},     {0, 0, 20, 60, 100, 140, 160, 160},
                              {10, 10, -1, -1, -1, -1, 170, 170},     {30, 30, -1, -1, -1, -1, 190, 190},
                              {50, 50, -1, -1, -1, -1, 210, 210},     {70, 70, -1, -1, -1, -1, 230, 230},
                              {80, 80, 100, 140, 180, 220, 240, 240}, {80, 80, 100, 140, 180, 220, 240, 240}};
// Reflect reads index -1 as index 1. For pixel (0, 0) both axes have index -1 with weight 10240 /
// 16384 = 0.625 on index 0: columns 1 and 0 give 160 * 0.375 = 60 on row 0 and 240 * 0.375 + 80 *
// 0.625 = 140 on row 1, then rows 1 and 0 give 140 * 0.375 + 60 * 0.625 = 90.
const int kReflect[8][8] = {{90, 50, 50, 90, 130, 170, 170, 130},   {70, 30, 30, 70, 110, 150, 150, 110},
                            {70, 30, -1, -1, -1, -1, 150, 110},     {90, 50, -1, -1, -1, -1, 170, 130},
                            {110, 70, -1, -1, -1, -1, 190, 150},    {130, 90, -1, -1, -1, -1, 210, 170},
                            {130, 90, 90, 130, 170, 210, 210, 170}, {110, 70, 70, 110, 150, 190, 190, 150}};

// Borders 1, 4 and 0x104 must all give the replicate table and 3 the reflect table. The tile at
// {1, 1} gets a destination pointer already moved to its origin and must reproduce the whole
// tile's values at those positions, leaving row 0 and column 0 untouched.
TEST_P(ResizeLinearChecks, WorkedBordersOnTheWholeTileAndAnOffsetTile) {
    const SImage src = WorkedSource();
    CSpecBuffer record(Level(), {2, 2}, {8, 8});
    // Replicate repeats the edge pixel: pixel (2, 0) has column index 0 with weight 2048 / 16384 =
    // 0.125 toward 160, and row index -1 reads row 0 twice, giving 160 * 0.125 = 20.
    const struct {
        int32_t nBorder;
        const int (*pExpected)[8];
    } kKinds[] = {{1, kReplicate}, {4, kReplicate}, {0x104, kReplicate}, {3, kReflect}};
    for (const auto& kind : kKinds) {
        for (const SImagePoint offset : {SImagePoint{0, 0}, SImagePoint{1, 1}}) {
            SCOPED_TRACE(testing::Message() << "border " << kind.nBorder << " offset " << offset.nX);
            const SImageSize size{8 - offset.nX, 8 - offset.nY};
            SOutputs out(8, 8);
            const uint8_t bMarker = 0x5A; // pBorderValue is never read
            ASSERT_EQ(g_apfnResizeLinear[Level() + 1](src.pOrigin, src.nStep, out.Tile(offset), out.nStep, offset, size,
                                                      kind.nBorder, &bMarker, record.Buffer(), out.abWork.data()),
                      IMG_OK);
            // The reference covers only the tile, with rows size.nWidth pixels wide, and supplies
            // the values for the -1 interior entries.
            const std::vector<uint8_t> reference =
                ReferenceResize(record.Spec(), src, offset, size.nWidth, size.nHeight, kind.nBorder);
            for (int32_t y = 0; y < 8; ++y) {
                for (int32_t x = 0; x < 8; ++x) {
                    const uint8_t* p = out.abDst.data() + (size_t)y * out.nStep + 3 * x;
                    // Pixels before the offset lie outside the tile and must keep the canary.
                    if (x < offset.nX || y < offset.nY) {
                        EXPECT_EQ(p[0], kCanary) << x << "," << y;
                        continue;
                    }
                    // Table entries are in whole-image coordinates; the reference is indexed
                    // relative to the tile, three bytes per pixel, channel 0.
                    const int nExpected = kind.pExpected[y][x] >= 0
                                              ? kind.pExpected[y][x]
                                              : reference[((y - offset.nY) * size.nWidth + (x - offset.nX)) * 3];
                    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], nExpected) << x << "," << y;
                }
            }
        }
    }
}

// A 13 x 9 source prepared for 8 x 8 is asked for more than 8 x 8 in two ways; each time only the
// part inside the prepared destination may be written.
TEST_P(ResizeLinearChecks, ClippingToThePreparedDestination) {
    SImage src(13, 9);
    // The odd multiplier makes consecutive bytes differ, so a wrong channel or step changes the
    // result.
    for (size_t i = 0; i < src.abData.size(); ++i) src.abData[i] = (uint8_t)(i * 37 + 11);
    CSpecBuffer record(Level(), {13, 9}, {8, 8});
    // pSrc addresses the tile's source origin: floor(4 * 13 / 8) = 6 and floor(4 * 9 / 8) = 4.
    const auto run = [&](SOutputs& out, SImagePoint offset, SImageSize size) {
        const uint8_t* pSrc = offset.nX == 0 ? src.pOrigin : src.Pixel(6, 4);
        return g_apfnResizeLinear[Level() + 1](pSrc, src.nStep, out.Tile(offset), out.nStep, offset, size,
                                               IMG_BORDER_REPLICATE, nullptr, record.Buffer(), out.abWork.data());
    };
    // Requested larger than prepared: the 8 x 8 tile and the warning.
    SOutputs whole(16, 16);
    // The 16 x 16 request is larger than the prepared 8 x 8 in its size itself, so the call warns
    // and writes only the top-left 8 x 8.
    EXPECT_EQ(run(whole, {0, 0}, {16, 16}), IMG_WRN_CLIPPED);
    EXPECT_EQ(ReadTile(whole.abDst.data(), whole.nStep, 8, 8), ReferenceResize(record.Spec(), src, {0, 0}, 8, 8, 1));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            if (x >= 8 || y >= 8) {
                ASSERT_EQ(whole.abDst[(size_t)y * whole.nStep + 3 * x], kCanary) << x << "," << y;
            }

    // Running past the edge only because of the offset: clipped all the same, no warning.
    SOutputs corner(8, 8);
    EXPECT_EQ(run(corner, {4, 4}, {8, 8}), IMG_OK);
    // Offset 4 plus size 8 reaches 12, past the prepared 8, so only a 4 x 4 tile is written.
    EXPECT_EQ(ReadTile(corner.Tile({4, 4}), corner.nStep, 4, 4), ReferenceResize(record.Spec(), src, {4, 4}, 4, 4, 1));
    // (7, 3) lies above the tile and (3, 7) to its left; both stay canaries.
    EXPECT_EQ(corner.abDst[(size_t)3 * corner.nStep + 3 * 7], kCanary);
    EXPECT_EQ(corner.abDst[(size_t)7 * corner.nStep + 3 * 3], kCanary);
}

// With equal sizes each coordinate ((2i + 1) * 8 - 8) / 16 = i is whole, so every output pixel
// takes its source pixel with zero weight on the neighbour and the result is a byte-for-byte copy.
TEST_P(ResizeLinearChecks, SameSizeIsACopy) {
    SImage src(8, 8);
    for (size_t i = 0; i < src.abData.size(); ++i) src.abData[i] = (uint8_t)(i * 101 + 7);
    CSpecBuffer record(Level(), {8, 8}, {8, 8});
    // nAbove is 1 although no weight is used: the last index, 7, has its neighbour at 8, past the
    // source.
    EXPECT_EQ(record.Spec().axisX.nAbove, 1);
    EXPECT_EQ(record.Spec().axisY.nAbove, 1);
    SOutputs out(8, 8);
    ASSERT_EQ(g_apfnResizeLinear[Level() + 1](src.pOrigin, src.nStep, out.abDst.data(), out.nStep, {0, 0}, {8, 8}, 1,
                                              nullptr, record.Buffer(), out.abWork.data()),
              IMG_OK);
    EXPECT_EQ(ReadTile(out.abDst.data(), out.nStep, 8, 8), ReadTile(src.pOrigin, src.nStep, 8, 8));
}

// With the 0xF0 bits set, rule bits 0, 1, 3 and 4 make no difference: all four results must equal
// the 0xF0 reference. The 5 -> 11 axis maps position 0 to floor(-6 / 22) = -1, so the tile reads
// the margin pixel rather than a border rule.
TEST_P(ResizeLinearChecks, AllBordersInMemoryComputeTheWholeTileAsInterior) {
    SImage src(5, 4, 1); // one readable pixel all around
    for (size_t i = 0; i < src.abData.size(); ++i) src.abData[i] = (uint8_t)(i * 53 + 3);
    CSpecBuffer record(Level(), {5, 4}, {11, 9});
    for (int32_t nBorder : {0xF0, 0xF1, 0xF3, 0xF4}) {
        SCOPED_TRACE(nBorder);
        SOutputs out(11, 9);
        ASSERT_EQ(g_apfnResizeLinear[Level() + 1](src.pOrigin, src.nStep, out.abDst.data(), out.nStep, {0, 0}, {11, 9},
                                                  nBorder, nullptr, record.Buffer(), out.abWork.data()),
                  IMG_OK);
        EXPECT_EQ(ReadTile(out.abDst.data(), out.nStep, 11, 9),
                  ReferenceResize(record.Spec(), src, {0, 0}, 11, 9, 0xF0));
    }
}

KORLAN_INSTANTIATE_FOR_LEVELS(ResizeLinearChecks);

// The engine's per-frame sequence through the dispatched entries.
TEST(ResizeEntries, SystemFrameToEightByEight) {
    // Drives the undispatched entries in the order the record needs: size query, record init,
    // work-buffer size, then the resize.
    SImage src(1920, 1080);
    for (size_t i = 0; i < src.abData.size(); ++i) src.abData[i] = (uint8_t)((i * 2654435761u) >> 13);
    int32_t cbSpec = 0, cbInit = 0, cbWork = 0;
    ASSERT_EQ(GetResizeSpecSize({1920, 1080}, {8, 8}, IMG_INTERPOLATION_LINEAR, 0, &cbSpec, &cbInit), IMG_OK);
    EXPECT_EQ(cbSpec, 912);
    EXPECT_EQ(cbInit, 64);
    std::vector<uint8_t> abSpec(cbSpec);
    // The record is found inside this buffer with FindResizeSpec, not assumed at its start; the
    // record tests show it placed at a 64-byte boundary.
    SResizeSpec* pSpec = (SResizeSpec*)abSpec.data();
    ASSERT_EQ(InitLinearResize({1920, 1080}, {8, 8}, pSpec), IMG_OK);
    ASSERT_EQ(GetResizeBufferSize(pSpec, {8, 8}, 3, &cbWork), IMG_OK);
    EXPECT_EQ(cbWork, 320);
    // Destination rows are packed: 8 pixels * 3 bytes = 24.
    std::vector<uint8_t> abWork(cbWork), abDst(8 * 24);
    const SResizeSpec& spec = *FindResizeSpec(pSpec);
    // Indices 240i + 119 and 135i + 67, with their neighbours, all stay inside the source, so no
    // position needs a border pixel.
    EXPECT_EQ(spec.axisX.nBelow + spec.axisX.nAbove + spec.axisY.nBelow + spec.axisY.nAbove, 0);
    ASSERT_EQ(ResizeLinear(src.pOrigin, src.nStep, abDst.data(), 24, {0, 0}, {8, 8}, IMG_BORDER_REPLICATE, nullptr,
                           pSpec, abWork.data()),
              IMG_OK);
    EXPECT_EQ(abDst, ReferenceResize(spec, src, {0, 0}, 8, 8, IMG_BORDER_REPLICATE));
}

// Fraction 8191 / 16384, just under a half, rounds down after integer parts 0 and 2 but up after
// 1; exactly a half, 8192, rounds up from 0.
TEST(ResizeRoundQ14, OddIntegerPartsRoundAThirdCaseUp) {
    EXPECT_EQ(RoundQ14(8191), 0u);
    EXPECT_EQ(RoundQ14(8192), 1u);
    EXPECT_EQ(RoundQ14(16384 + 8191), 2u);
    EXPECT_EQ(RoundQ14(2 * 16384 + 8191), 2u);
    EXPECT_EQ(RoundQ14(255 * 16384), 255u);
}

} // namespace
} // namespace korlan
