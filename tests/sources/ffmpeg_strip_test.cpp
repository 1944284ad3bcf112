// The preview strip that SignVideoCalc2 writes, read back from its JPEG file.
#include <gtest/gtest.h>

#include <memory>

#include "ffmpeg_test_support.h"
#include "support/static_jpeg_reader.h"

namespace korlan::test {
namespace {

struct SDecodedJpeg {
    int nWidth = 0, nHeight = 0, nChannels = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> pixels{nullptr, stbi_image_free};

    int Luma(int x, int y) const {
        const uint8_t* p = pixels.get() + (static_cast<size_t>(y) * nWidth + x) * 3;
        return (p[0] + p[1] + p[2]) / 3;
    }
    // Average brightness of a rectangle.
    double MeanLuma(int x0, int y0, int x1, int y1) const {
        double dSum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) dSum += Luma(x, y);
        return dSum / ((x1 - x0) * (y1 - y0));
    }
};

SDecodedJpeg ReadJpeg(const std::filesystem::path& path) {
    SDecodedJpeg jpeg;
    jpeg.pixels.reset(stbi_load(path.string().c_str(), &jpeg.nWidth, &jpeg.nHeight, &jpeg.nChannels, 3));
    return jpeg;
}

struct SStripCase {
    const char* pszName;
    int32_t nStart, nLength, bCancel;
    int nThumbnails;
};

void PrintTo(const SStripCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class PreviewStrips : public testing::TestWithParam<SStripCase> {};

// h264.mp4 is 200 x 112: a 224 x 112 frame image, thumbnails of 300 x 150 at y = 37.
TEST_P(PreviewStrips, HoldTheirThumbnailsBetweenWhiteBarsOnBlack) {
    const SStripCase& c = GetParam();
    SScratchDir folder;
    const std::filesystem::path path = folder.Folder() / "strip.jpg";
    const WideString stripPath = ToUtf16(path);
    CRecord record(c.nStart, c.nLength);
    SCalcReport report;
    SCalcOptions options;
    options.pwszStripPath = stripPath.c_str();
    options.pbCancel = &c.bCancel;
    ASSERT_EQ(RunCalc(FixturePath("h264.mp4"), &record.video, &report, options), 1);

    const SDecodedJpeg strip = ReadJpeg(path);
    ASSERT_NE(strip.pixels, nullptr) << stbi_failure_reason();
    ASSERT_EQ(strip.nWidth, 1512);
    ASSERT_EQ(strip.nHeight, 225);
    for (const int xBar : {300, 603, 906, 1209}) {
        EXPECT_GT(strip.MeanLuma(xBar, 0, xBar + 3, 225), 200) << "bar at " << xBar;
    }
    for (int nCell = 0; nCell < 5; ++nCell) {
        const int x0 = nCell * 303;
        // Black above and below the thumbnail (clear of the JPEG's ringing near its edges).
        EXPECT_LT(strip.MeanLuma(x0 + 8, 0, x0 + 292, 30), 4) << "cell " << nCell;
        EXPECT_LT(strip.MeanLuma(x0 + 8, 195, x0 + 292, 225), 4) << "cell " << nCell;
        const double dInside = strip.MeanLuma(x0 + 8, 45, x0 + 292, 180);
        if (nCell < c.nThumbnails) {
            EXPECT_GT(dInside, 40) << "cell " << nCell << " should hold a thumbnail";
        } else {
            EXPECT_LT(dInside, 4) << "cell " << nCell << " should be empty";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, PreviewStrips,
                         testing::Values(SStripCase{"WholeVideo", 0, 4, 0, 5},
                                         SStripCase{"CancelledBeforeTheCall", 0, 4, 1, 0},
                                         // Length 0: the frame at the start and the next one, which ends the loop.
                                         SStripCase{"LengthZero", 0, 0, 0, 2},
                                         // After the end: from 3.5 s on, one second apart, so only one.
                                         SStripCase{"AfterTheEnd", 100, 3, 0, 1}),
                         [](const testing::TestParamInfo<SStripCase>& info) {
                             return std::string(info.param.pszName);
                         });

} // namespace
} // namespace korlan::test
