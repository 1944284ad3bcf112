// SignVideoCalc through the system's DirectShow against SignVideoCalc2 on the same clips. The
// two decode and convert with different code, so their signatures are close rather than equal;
// the thumbnail shows the same picture, the right way up and in its colours.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "directshow_test_support.h"
#include "sources/agreement_clips.h"

namespace korlan::test {
namespace {

// Mean B, G and R of each cell of a 8 x 6 grid over the picture that lies at (x0, y0) in the
// decoded JPEG with the given size: a coarse view that both thumbnails share whatever their
// scaling and JPEG noise.
constexpr int kGridX = 8, kGridY = 6;

std::vector<double> GridMeans(const SDecodedJpeg& jpeg, int x0, int y0, int nWidth, int nHeight, bool bFlipped) {
    std::vector<double> means;
    for (int gy = 0; gy < kGridY; ++gy) {
        for (int gx = 0; gx < kGridX; ++gx) {
            double adSum[3] = {};
            int nPixels = 0;
            for (int y = gy * nHeight / kGridY; y < (gy + 1) * nHeight / kGridY; ++y) {
                for (int x = gx * nWidth / kGridX; x < (gx + 1) * nWidth / kGridX; ++x) {
                    const SBgr c = jpeg.At(x0 + x, y0 + (bFlipped ? nHeight - 1 - y : y));
                    adSum[0] += c.b;
                    adSum[1] += c.g;
                    adSum[2] += c.r;
                    ++nPixels;
                }
            }
            for (double dSum : adSum) means.push_back(dSum / nPixels);
        }
    }
    return means;
}

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double dLargest = 0.0;
    for (size_t i = 0; i < a.size(); ++i) dLargest = std::max(dLargest, std::abs(a[i] - b[i]));
    return dLargest;
}

class SystemDirectShow : public DirectShowCalc, public ::testing::WithParamInterface<SAgreementClip> {};

TEST_P(SystemDirectShow, GivesTheSignatureAndThumbnailOfTheFfmpegFrontEnd) {
    const SAgreementClip& clip = GetParam();
    SScratchDir dir;
    const std::string thumbnail = dir.Path("thumbnail.jpg");
    const std::string strip = dir.Path("strip.jpg");
    const WideString stripPath = ToUtf16(dir.Folder() / "strip.jpg");

    CRecord direct(0, 3);
    SDirectShowOptions options;
    options.pszThumbnailPath = thumbnail.c_str();
    ASSERT_EQ(1, RunDirectShow(DirectShowFixture(clip.pszFile), &direct.video, &m_Report, options))
        << testing::PrintToString(m_Report.lines);
    CRecord ffmpeg(0, 3);
    SCalcReport report;
    ASSERT_EQ(1, RunCalc(FixturePath(std::string(clip.pszFile)), &ffmpeg.video, &report));

    EXPECT_EQ(clip.nWidth, direct.video.nWidth);
    EXPECT_EQ(clip.nHeight, direct.video.nHeight);
    if (clip.bHasDuration) {
        EXPECT_EQ(3, direct.video.nDuration);
    }
    ASSERT_EQ(3 * 1540, direct.video.cbData);
    EXPECT_NEAR(75, direct.Frames(), 1) << testing::PrintToString(direct.Counts());
    const double dDiff = DiffWithShiftOne(direct.video, ffmpeg.video);
    std::printf("%s: SignVideoDiff of the two front ends, shift bound 1: %.3f\n", clip.pszFile, dDiff);
    RecordProperty("signvideodiff", std::to_string(dDiff));
    EXPECT_GE(dDiff, 0.0);
    EXPECT_LT(dDiff, clip.dMaxSignatureDiff);

    // The thumbnail is the first frame later than 2 s by the grabber's clock, the strip's first
    // thumbnail of a window from 2 s the first frame from 2 s on by FFmpeg's: a frame or two
    // apart, of the picture that stands still there. 16:9 thumbnails sit in the strip's cells at
    // 300 x 169, 28 rows down.
    CRecord later(2, 1);
    SCalcOptions stripOptions;
    stripOptions.pwszStripPath = stripPath.c_str();
    ASSERT_EQ(1, RunCalc(FixturePath(std::string(clip.pszFile)), &later.video, &report, stripOptions));
    const SDecodedJpeg directThumbnail(thumbnail);
    const SDecodedJpeg ffmpegStrip(strip);
    ASSERT_EQ(100, directThumbnail.nWidth);
    ASSERT_EQ(75, directThumbnail.nHeight);
    ASSERT_EQ(1512, ffmpegStrip.nWidth);
    const std::vector<double> expected = GridMeans(ffmpegStrip, 0, 28, 300, 169, false);
    const double dThumbnailDiff = LargestDifference(GridMeans(directThumbnail, 0, 0, 100, 75, false), expected);
    const double dFlippedDiff = LargestDifference(GridMeans(directThumbnail, 0, 0, 100, 75, true), expected);
    std::printf("%s: thumbnail grid difference %.1f, upside down %.1f\n", clip.pszFile, dThumbnailDiff, dFlippedDiff);
    EXPECT_LT(dThumbnailDiff, clip.dMaxThumbnailDiff);
    EXPECT_GT(dFlippedDiff, 64.0) << "an upside-down thumbnail would not show on this clip";
}

INSTANTIATE_TEST_SUITE_P(Clips, SystemDirectShow, ::testing::ValuesIn(AgreementClips()), AgreementClipName);

} // namespace
} // namespace korlan::test
