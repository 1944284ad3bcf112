// Every level of the resize against the reference on random images, on memory that faults
// on any byte outside the source rows' pixels, and the row kernels and the row cache alone.
#include <gtest/gtest.h>

#include <random>

#include "resize_test_support.h"
#include "support/canary_image.h"
#include "support/guarded_memory.h"

namespace korlan {
namespace {

using resize_test::CSpecBuffer;
using resize_test::ReferenceResize;
using resize_test::SImage;
using testing_support::CCanaryImage;
using testing_support::CGuardedBuffer;
using testing_support::CGuardedRows;
using testing_support::LevelTest;

class ResizeLevels : public LevelTest {};

constexpr uint8_t kCanary = 0xA5;

TEST_P(ResizeLevels, RandomImagesTilesAndBordersMatchTheReference) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    auto uniform = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    // Low nibbles 1, 3 and 4 alone, all four sides in memory (0xF0 with each kind), and single
    // sides or pairs of sides in memory. ReferenceResizeFloat reads 0x10, 0x20, 0x40 and 0x80 as
    // top, bottom, left and right, and kind 4 as kind 1.
    const int32_t kBorders[] = {1, 3, 4, 0xF0, 0xF1, 0xF3, 0x11, 0x23, 0x41, 0x83, 0x31, 0xC3, 0x71, 0xB3};
    for (int iCase = 0; iCase < 400; ++iCase) {
        // Reductions, enlargements and mixed directions, odd and even sizes.
        const int32_t W = uniform(2, iCase % 4 == 0 ? 300 : 40), H = uniform(2, iCase % 4 == 0 ? 300 : 40);
        const int32_t DW = uniform(1, iCase % 5 == 0 ? 160 : 70), DH = uniform(1, 50);
        const int32_t nBorder = kBorders[uniform(0, (int32_t)std::size(kBorders) - 1)];
        const bool bBottomUp = uniform(0, 1);
        SImage src(W, H, 1, bBottomUp, uniform(0, 9));
        for (uint8_t& b : src.abData) b = (uint8_t)rng();
        // A whole tile or a random one, which may run past the prepared destination.
        SImagePoint offset{0, 0};
        SImageSize size{DW, DH};
        // Odd cases take a random tile. Its size may reach three pixels past the destination, so
        // the clipped width and height at w and h are what get compared.
        if (iCase % 2) {
            offset = {uniform(0, DW - 1), uniform(0, DH - 1)};
            size = {uniform(1, DW + 3), uniform(1, DH + 3)};
        }
        SCOPED_TRACE(testing::Message() << W << "x" << H << " -> " << DW << "x" << DH << " border " << nBorder
                                        << " tile " << offset.nX << "," << offset.nY << " " << size.nWidth << "x"
                                        << size.nHeight << (bBottomUp ? " bottom-up" : ""));
        CSpecBuffer record(Level(), {W, H}, {DW, DH});
        const SResizeSpec& spec = record.Spec();
        // For example, DW 20 with offset 18 and a requested width of 5 gives w = min(5, 2) = 2.
        const int32_t w = std::min(size.nWidth, DW - offset.nX), h = std::min(size.nHeight, DH - offset.nY);
        // pSrc addresses the tile's source origin.
        const int32_t ox = (int32_t)std::floor(offset.nX * ((double)spec.axisX.nSrcReduced / spec.axisX.nDstReduced));
        const int32_t oy = (int32_t)std::floor(offset.nY * ((double)spec.axisY.nSrcReduced / spec.axisY.nDstReduced));
        int32_t cbWork = 0;
        // The work size is asked for the requested tile size, not the clipped one, and the same
        // size is then passed to ResizeLinear.
        ASSERT_GE(g_apfnGetResizeBufferSize[Level() + 1](record.Buffer(), size, 3, &cbWork), 0);
        CGuardedBuffer work((size_t)cbWork);
        // A row step of up to five bytes more than the tile row leaves padding after each row.
        // That padding holds canary bytes, which the check at the end of the case requires
        // unchanged.
        const int32_t nDstStep = 3 * w + uniform(0, 5);
        CCanaryImage dst(3 * w, h, nDstStep);
        dst.Fill(kCanary);
        const ImageStatus status =
            g_apfnResizeLinear[Level() + 1](src.Pixel(ox, oy), src.nStep, dst.First(), nDstStep, offset, size, nBorder,
                                            nullptr, record.Buffer(), work.Data());
        // The test expects the clipped warning only when the requested size exceeds the
        // destination size. A tile that merely runs past the edge because of its offset must
        // return IMG_OK.
        ASSERT_EQ(status, size.nWidth > DW || size.nHeight > DH ? IMG_WRN_CLIPPED : IMG_OK);
        ASSERT_EQ(dst.Rows(), ReferenceResize(spec, src, offset, w, h, nBorder));
        ASSERT_EQ(dst.ChangedCanary(kCanary), "");
    }
}

TEST_P(ResizeLevels, NoByteOutsideTheSourceRowsIsRead) {
    // Widths around every vector step, reductions and enlargements; each row's pixels sit
    // right before, or right after, an inaccessible page; rows top-down and bottom-up.
    const SImageSize kCases[][2] = {
        {{1920, 12}, {8, 8}}, {{1920, 20}, {960, 10}}, {{37, 9}, {16, 7}},   {{37, 9}, {53, 11}}, {{2, 2}, {8, 8}},
        {{3, 5}, {35, 4}},    {{250, 4}, {33, 3}},     {{129, 3}, {128, 5}}, {{64, 6}, {17, 31}}, {{5, 7}, {64, 3}}};
    for (const auto& c : kCases) {
        const SImageSize src = c[0], dst = c[1];
        CSpecBuffer record(Level(), src, dst);
        int32_t cbWork = 0;
        ASSERT_EQ(g_apfnGetResizeBufferSize[Level() + 1](record.Buffer(), dst, 3, &cbWork), IMG_OK);
        // Bit 0 puts each row's end against the inaccessible page instead of its start; bit 1
        // stores rows bottom-up. The four layouts cover both edges in both row orders.
        for (int nLayout = 0; nLayout < 4; ++nLayout) {
            const bool bFlushEnd = nLayout & 1, bBottomUp = nLayout & 2;
            SCOPED_TRACE(testing::Message()
                         << src.nWidth << "x" << src.nHeight << " -> " << dst.nWidth << "x" << dst.nHeight
                         << (bFlushEnd ? " rows end at a guard" : " rows start at a guard")
                         << (bBottomUp ? " bottom-up" : ""));
            CGuardedRows guarded(3 * src.nWidth, src.nHeight, bFlushEnd, bBottomUp);
            // The same bytes go into an ordinary image, so the reference reads a copy that has no
            // guard pages.
            SImage copy(src.nWidth, src.nHeight);
            for (int32_t y = 0; y < src.nHeight; ++y)
                for (int32_t x = 0; x < 3 * src.nWidth; ++x)
                    copy.Pixel(0, y)[x] = guarded.Row(y)[x] = (uint8_t)(x * 7 + y * 13);
            CGuardedBuffer work((size_t)cbWork);
            std::vector<uint8_t> abDst((size_t)dst.nWidth * dst.nHeight * 3);
            // Only replicate and reflect are run. The in-memory flags read pixels around the
            // source, and the guarded rows have none to offer.
            for (int32_t nBorder : {1, 3}) {
                ASSERT_EQ(g_apfnResizeLinear[Level() + 1](guarded.Origin(), guarded.Step(), abDst.data(),
                                                          3 * dst.nWidth, {0, 0}, dst, nBorder, nullptr,
                                                          record.Buffer(), work.Data()),
                          IMG_OK);
                EXPECT_EQ(abDst, ReferenceResize(record.Spec(), copy, {0, 0}, dst.nWidth, dst.nHeight, nBorder));
            }
        }
    }
}

// Kernel values that show the arithmetic: exact copies, the two-step rounding, saturation.
TEST_P(ResizeLevels, RowKernelsOnKnownValues) {
    const SResizeKernels& kernels = g_aResizeKernels[Level()];
    const int32_t nCols = 21; // every step width and a tail
    std::vector<uint8_t> abRow(3 * (nCols + 1));
    for (size_t i = 0; i < abRow.size(); ++i) abRow[i] = (uint8_t)(i * 29 + 5);
    std::vector<int32_t> anOffset(nCols);
    // Since 5 and 21 share no factor, j * 5 mod 21 visits every pixel 0 to 20 once, out of order.
    // The row holds nCols + 1 pixels, so each right tap at offset + 3 stays inside it.
    for (int32_t j = 0; j < nCols; ++j) anOffset[j] = 3 * ((j * 5) % nCols);
    std::vector<int16_t> asRow(3 * nCols), asZero(3 * nCols, 0);
    std::vector<uint8_t> abOut(3 * nCols);

    // (16384, 0): H is 64 times the left pixel; with fy 0 the output is that pixel.
    std::vector<uint16_t> asLeft(2 * nCols);
    // With weights (16384, 0), H = (16384p + 128) >> 8 = 64p. Vertically, (64p * 16384 + 524288)
    // >> 20 = p, because 64 * 16384 is 2^20 and the added half is dropped by the shift.
    for (int32_t j = 0; j < nCols; ++j) asLeft[2 * j] = 16384, asLeft[2 * j + 1] = 0;
    kernels.pfnRowHorizontal(abRow.data(), nCols, anOffset.data(), asLeft.data(), asRow.data());
    kernels.pfnRowVertical(abOut.data(), 3 * nCols, 0, asRow.data(), asZero.data());
    for (int32_t j = 0; j < nCols; ++j)
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(asRow[3 * j + c], 64 * abRow[anOffset[j] + c]) << j;
            ASSERT_EQ(abOut[3 * j + c], abRow[anOffset[j] + c]) << j;
        }

    // (16352, 32) between 0 and 255 gives H = 32 and then 1, where exact interpolation gives 0.
    std::vector<uint8_t> abEdge(3 * (nCols + 1), 255);
    // Every column starts at pixel 20, the last zero pixel, so its right tap is pixel 21, which is
    // 255.
    for (int32_t j = 0; j < nCols; ++j) abEdge[3 * j] = abEdge[3 * j + 1] = abEdge[3 * j + 2] = 0;
    std::vector<int32_t> anFirst(nCols, 3 * (nCols - 1));
    std::vector<uint16_t> asSkew(2 * nCols);
    for (int32_t j = 0; j < nCols; ++j) asSkew[2 * j] = 16352, asSkew[2 * j + 1] = 32;
    // (255 * 32 + 128) >> 8 = 8288 >> 8 = 32. Then (32 * 16384 + 524288) >> 20 = 1048576 >> 20 =
    // 1. Exact interpolation gives 255 * 32 / 16384 = 0.498, which is 0: rounding twice lands on
    // the other side.
    kernels.pfnRowHorizontal(abEdge.data(), nCols, anFirst.data(), asSkew.data(), asRow.data());
    kernels.pfnRowVertical(abOut.data(), 3 * nCols, 0, asRow.data(), asZero.data());
    for (int32_t i = 0; i < 3 * nCols; ++i) {
        ASSERT_EQ(asRow[i], 32) << i;
        ASSERT_EQ(abOut[i], 1) << i;
    }

    // All 255 with any weights stays 255; the worked pair 10, 21 gives 992, then 16.
    std::vector<int16_t> asFull(3 * nCols, 16320), asWorked(3 * nCols, 992);
    for (uint16_t fy : {0, 1, 8191, 16383, 16384}) {
        kernels.pfnRowVertical(abOut.data(), 3 * nCols, fy, asFull.data(), asFull.data());
        for (uint8_t b : abOut) ASSERT_EQ(b, 255) << fy;
        kernels.pfnRowVertical(abOut.data(), 3 * nCols, fy, asWorked.data(), asWorked.data());
        for (uint8_t b : abOut) ASSERT_EQ(b, 16) << fy;
    }
    // Values beyond the valid range still clamp to bytes.
    std::vector<int16_t> asHigh(3 * nCols, 32000);
    // (32000 * 16384 + 524288) >> 20 = 500, which must saturate to 255.
    kernels.pfnRowVertical(abOut.data(), 3 * nCols, 100, asHigh.data(), asHigh.data());
    for (uint8_t b : abOut) ASSERT_EQ(b, 255);
}

TEST_P(ResizeLevels, RowKernelsMatchTheScalarFormulasOnRandomRows) {
    KORLAN_TRACE_SEED();
    std::mt19937 rng(testing_support::TestSeed());
    const SResizeKernels& kernels = g_aResizeKernels[Level()];
    for (int iCase = 0; iCase < 200; ++iCase) {
        const int32_t nCols = (int32_t)(rng() % 90) + 1, nSrcPixels = (int32_t)(rng() % 120) + 2;
        std::vector<uint8_t> abRow(3 * nSrcPixels);
        for (uint8_t& b : abRow) b = (uint8_t)rng();
        std::vector<int32_t> anOffset(nCols);
        std::vector<uint16_t> asPairs(2 * nCols);
        for (int32_t j = 0; j < nCols; ++j) {
            // Offsets stop one pixel before the end, so the right tap at offset + 3 is always a
            // source pixel.
            anOffset[j] = 3 * (int32_t)(rng() % (nSrcPixels - 1));
            // The weight runs from 0 to 16384 inclusive, and each pair sums to 16384, as a real
            // weight table does.
            const uint16_t w = (uint16_t)(rng() % 16385);
            asPairs[2 * j] = (uint16_t)(16384 - w);
            asPairs[2 * j + 1] = w;
        }
        // One extra element holds -7. Any write past the 3 * nCols values changes it.
        std::vector<int16_t> asUpper(3 * nCols + 1, -7), asLower(3 * nCols);
        kernels.pfnRowHorizontal(abRow.data(), nCols, anOffset.data(), asPairs.data(), asUpper.data());
        ASSERT_EQ(asUpper[3 * nCols], -7) << "wrote past the row";
        for (int32_t j = 0; j < nCols; ++j)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(asUpper[3 * j + c], (abRow[anOffset[j] + c] * asPairs[2 * j] +
                                               abRow[anOffset[j] + 3 + c] * asPairs[2 * j + 1] + 128) >>
                                                  8)
                    << "column " << j;
        // Lower rows are drawn from 0 to 16320, the largest value the horizontal formula can give
        // (255 * 16384 / 256).
        for (int16_t& v : asLower) v = (int16_t)(rng() % 16321);
        const uint16_t fy = (uint16_t)(rng() % 16385);
        // Destination at every alignment, with a guard byte after it.
        const size_t nShift = rng() % 16;
        std::vector<uint8_t> abOut(3 * nCols + nShift + 1, 0xA5);
        kernels.pfnRowVertical(abOut.data() + nShift, 3 * nCols, fy, asUpper.data(), asLower.data());
        for (int32_t k = 0; k < 3 * nCols; ++k) {
            // The same two-step rounding as the known-value test: 2^20 scales the product of two
            // 2^14 weights back to bytes, and 524288 is its half.
            const int32_t d = (asUpper[k] * (16384 - fy) + asLower[k] * fy + 524288) >> 20;
            ASSERT_EQ(abOut[nShift + k], d) << "value " << k;
        }
        ASSERT_EQ(abOut[nShift + 3 * nCols], 0xA5) << "wrote past the row";
    }
}

KORLAN_INSTANTIATE_FOR_LEVELS(ResizeLevels);

// The interior driver with a horizontal kernel that records which source rows it filtered.
std::vector<int32_t> g_anFilteredRows;
const uint8_t* g_pCacheSource = nullptr;
intptr_t g_nCacheStep = 0;

void RecordingHorizontal(const uint8_t* pRow, uint32_t nCols, const int32_t* pnOffset, const uint16_t* psPairs,
                         int16_t* psOut) {
    // The source row number is recovered from the row pointer's distance from the source start,
    // divided by the step.
    g_anFilteredRows.push_back((int32_t)((pRow - g_pCacheSource) / g_nCacheStep));
    // Delegates to level 0's kernel, so the output rows are the real ones and the checks below
    // hold.
    g_aResizeKernels[0].pfnRowHorizontal(pRow, nCols, pnOffset, psPairs, psOut);
}

TEST(ResizeInterior, EachSourceRowIsFilteredOnceAndRowsComeOutRight) {
    SImage src(4, 12);
    for (size_t i = 0; i < src.abData.size(); ++i) src.abData[i] = (uint8_t)(i * 13 + 1);
    // A copy of level 0's table, so only this test sees the recording kernel.
    SResizeKernels kernels = g_aResizeKernels[0];
    kernels.pfnRowHorizontal = RecordingHorizontal;
    g_pCacheSource = src.pOrigin;
    g_nCacheStep = src.nStep;
    g_anFilteredRows.clear();

    // Repeats, steps of one, and jumps of two and more.
    const std::vector<int32_t> anRowIndex = {2, 2, 3, 5, 5, 6, 9, 10};
    // The weights include both ends, 0 and 16384, plus values in between.
    const std::vector<uint16_t> asRowWeight = {0, 4096, 8192, 16384, 100, 2000, 9000, 16000};
    const std::vector<int32_t> anColumnOffset = {0, 3, 6};
    // Three columns with weight pairs that each sum to 16384: all left, half and half, and mostly
    // right.
    const std::vector<uint16_t> asPairs = {16384, 0, 8192, 8192, 1000, 15384};
    std::vector<int16_t> asRowA(9), asRowB(9);
    std::vector<uint8_t> abDst(8 * 9);
    ResizeLinearInterior(kernels, src.pOrigin, abDst.data(), src.nStep, 9, 3, 8, anRowIndex.data(),
                         anColumnOffset.data(), asRowWeight.data(), asPairs.data(), asRowA.data(), asRowB.data());
    // Each output row needs source rows y and y + 1. Index 2 filters 2 and 3; the repeated 2
    // filters nothing; 3 adds only 4. The jumps to 5 and 9 filter y + 1 before y. That gives nine
    // filterings for eight output rows, each row once.
    EXPECT_EQ(g_anFilteredRows, (std::vector<int32_t>{2, 3, 4, 6, 5, 7, 10, 9, 11}));
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) {
                auto hx = [&](int32_t y) {
                    return (src.At(anColumnOffset[k] / 3, y, c) * asPairs[2 * k] +
                            src.At(anColumnOffset[k] / 3 + 1, y, c) * asPairs[2 * k + 1] + 128) >>
                           8;
                };
                const int32_t y = anRowIndex[i], fy = asRowWeight[i];
                // The expected pixel repeats the scalar formulas of the random row test, applied
                // to the source directly.
                EXPECT_EQ(abDst[i * 9 + 3 * k + c], (hx(y) * (16384 - fy) + hx(y + 1) * fy + 524288) >> 20)
                    << "row " << i << " column " << k;
            }
}

} // namespace
} // namespace korlan
