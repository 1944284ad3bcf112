// SignVideoCalc2 on real files of several containers and codecs.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "ffmpeg_test_support.h"

namespace korlan::test {
namespace {

struct SFileCase {
    const char* pszName;
    const char* pszFile;
    int32_t nWidth, nHeight, nDuration, nLength;
};

void PrintTo(const SFileCase& c, std::ostream* pOs) { *pOs << c.pszFile; }

class VideoFiles : public testing::TestWithParam<SFileCase> {};

// Every file holds 25 frames per second of a moving test picture from its first second on.
TEST_P(VideoFiles, GiveEveryFrameOfTheWindowAPlaceAndASize) {
    const SFileCase& c = GetParam();
    CRecord record(0, c.nLength);
    SCalcReport report;
    ASSERT_EQ(RunCalc(FixturePath(c.pszFile), &record.video, &report), 1);
    EXPECT_TRUE(report.lines.empty()) << "first line: " << testing::PrintToString(report.lines.front());
    EXPECT_EQ(record.video.nWidth, c.nWidth);
    EXPECT_EQ(record.video.nHeight, c.nHeight);
    EXPECT_EQ(record.video.nDuration, c.nDuration);
    ASSERT_EQ(record.video.cbData, c.nLength * 1540);

    const std::vector<int32_t> counts = record.Counts();
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 25 * c.nLength) << testing::PrintToString(counts);
    // Times that land a hair below a whole second move one frame between neighbours.
    for (const int32_t n : counts) EXPECT_NEAR(n, 25, 1) << testing::PrintToString(counts);

    // A decoded picture, not a blank one: the mean cells of every second differ across the frame.
    for (int32_t s = 0; s < record.Seconds(); ++s) {
        int32_t nLow = 255, nHigh = 0;
        for (int32_t i = 0; i < 64; ++i) {
            nLow = std::min(nLow, record.Cell(kMeanG, s, i));
            nHigh = std::max(nHigh, record.Cell(kMeanG, s, i));
        }
        EXPECT_GT(nHigh - nLow, 60) << "second " << s;
    }

    ASSERT_FALSE(report.progress.empty());
    EXPECT_TRUE(std::is_sorted(report.progress.begin(), report.progress.end()));
    EXPECT_GE(report.progress.front(), 0.0);
    EXPECT_LE(report.progress.back(), 1.0);
    EXPECT_GT(report.progress.back(), 0.95);
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoFiles,
                         testing::Values(
                             // 200 wide: the frame image is 224 wide, the record keeps the decoder's width.
                             SFileCase{"H264InMp4", "h264.mp4", 200, 112, 4, 4},
                             // Times count from the container's start of 1.44 s.
                             SFileCase{"Mpeg2InTsWithTwoPrograms", "mpeg2_two_programs.ts", 176, 144, 3, 3},
                             SFileCase{"Vp9InWebm", "vp9.webm", 160, 90, 3, 3},
                             SFileCase{"MjpegInAvi", "mjpeg.avi", 160, 120, 3, 3},
                             SFileCase{"Nv12RawvideoInNut", "nv12.nut", 96, 64, 1, 2},
                             // No timestamps and no duration: frames are 1/25 s apart, the duration is stored as 0.
                             SFileCase{"RawH264WithoutTimestamps", "raw_no_timestamps.h264", 160, 120, 0, 3}),
                         [](const testing::TestParamInfo<SFileCase>& info) { return std::string(info.param.pszName); });

struct SColourCase {
    const char* pszFile;
    int32_t nRed, nGreen, nBlue;
};

void PrintTo(const SColourCase& c, std::ostream* pOs) { *pOs << c.pszFile; }

class UniformClips : public testing::TestWithParam<SColourCase> {};

// A uniform picture: every mean cell is its colour, every normalised cell 16 (its own average).
TEST_P(UniformClips, GiveTheirColourInEveryCell) {
    const SColourCase& c = GetParam();
    CRecord record(0, 1);
    SCalcReport report;
    ASSERT_EQ(RunCalc(FixturePath(c.pszFile), &record.video, &report), 1);
    ASSERT_EQ(record.Counts(), std::vector<int32_t>{25});
    for (int32_t i = 0; i < 64; ++i) {
        EXPECT_NEAR(record.Cell(kMeanR, 0, i), c.nRed, 3) << "cell " << i;
        EXPECT_NEAR(record.Cell(kMeanG, 0, i), c.nGreen, 3) << "cell " << i;
        EXPECT_NEAR(record.Cell(kMeanB, 0, i), c.nBlue, 3) << "cell " << i;
        for (const EPlane plane : {kNormR, kNormG, kNormB}) {
            EXPECT_EQ(record.Cell(plane, 0, i), 16) << "plane " << plane << " cell " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, UniformClips,
                         testing::Values(SColourCase{"grey.mp4", 128, 128, 128},
                                         // Catches swapped channels on the semi-planar path.
                                         SColourCase{"colour_nv12.nut", 192, 64, 32}));

TEST(Seeking, WindowInsideTheVideoStartsAtItsFirstFrame) {
    CRecord record(2, 2);
    SCalcReport report;
    ASSERT_EQ(RunCalc(FixturePath("h264.mp4"), &record.video, &report), 1);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_EQ(record.Counts(), (std::vector<int32_t>{25, 25}));
    ASSERT_FALSE(report.progress.empty());
    EXPECT_EQ(report.progress.front(), 0.0); // the frame at 2.00 s
    EXPECT_NEAR(report.progress.back(), 0.98, 1e-9);
}

TEST(Seeking, TransportStreamWindowFromTheStartKeepsItsFirstFrames) {
    CRecord record(0, 1);
    SCalcReport report;
    ASSERT_EQ(RunCalc(FixturePath("mpeg2_two_programs.ts"), &record.video, &report), 1);
    ASSERT_FALSE(report.progress.empty());
    EXPECT_NEAR(report.progress.front(), 0.0, 1e-9); // not the next key frame's 0.48 s
    EXPECT_NEAR(record.Count(0), 25, 1);
}

} // namespace
} // namespace korlan::test
