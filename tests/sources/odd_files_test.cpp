// Files that both front ends sign alike although they are odd: times near the 64-bit limit
// (run by the sanitizer build too), a recording that starts between key frames and whose
// picture size the stream information lacks, the same cut in every common container and in raw
// streams, a download cut while the decoder holds frames.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "front_end_runner.h"

namespace korlan::test {
namespace {

struct SOddFile {
    const char* pszName;
    const char* pszFile;
    int32_t nStart;
    int32_t nLength;
    int32_t nWidth;
    int32_t nHeight;
    std::vector<int32_t> counts; // empty: the front ends may differ (the frame that ends the loop)
    bool bLogsNothing;
};

void PrintTo(const SOddFile& c, std::ostream* pOs) { *pOs << c.pszFile << " from " << c.nStart; }

class OddFiles : public DirectShowCalc, public ::testing::WithParamInterface<std::tuple<EFrontEnd, SOddFile>> {};

TEST_P(OddFiles, AreSignedFromEveryDecodableFrameOfTheWindow) {
    const auto [eFrontEnd, c] = GetParam();
    CRecord record(c.nStart, c.nLength);
    ASSERT_EQ(1, RunFrontEnd(eFrontEnd, c.pszFile, &record.video, &m_Report)) << testing::PrintToString(m_Report.lines);
    EXPECT_EQ(c.nWidth, record.video.nWidth);
    EXPECT_EQ(c.nHeight, record.video.nHeight);
    ASSERT_EQ(c.nLength * 1540, record.video.cbData);
    if (!c.counts.empty()) {
        EXPECT_EQ(c.counts, record.Counts());
    }
    if (c.bLogsNothing && eFrontEnd == EFrontEnd::Ffmpeg) {
        EXPECT_TRUE(m_Report.lines.empty()) << testing::PrintToString(m_Report.lines);
    }
}

// 25 frames in each of the first 15 seconds of 30, none in the others.
std::vector<int32_t> FirstHalfOf30() {
    std::vector<int32_t> counts(30, 0);
    std::fill_n(counts.begin(), 15, 25);
    return counts;
}

// odd_far_start.mkv: 10 frames a second for 3 s from 9.223e12 s on. odd_time_jump.mkv: 10
// frames, then 20 more 9223372036855 s later. odd_cut_between_keys.ts: 26 s whose first key
// frame comes 11 s in; 25 frames a second from there to the end. odd_cut_bframes.mp4: 17.84 s
// of 30, with B-frames.
const SOddFile kOddFiles[] = {
    {"FarStart", "odd_far_start.mkv", 0, 3, 64, 48, {10, 10, 10}, true},
    {"FarStartFromOneSecond", "odd_far_start.mkv", 1, 3, 64, 48, {10, 10, 0}, true},
    {"FarStartFarWindow", "odd_far_start.mkv", 2000000000, 3, 64, 48, {0, 0, 0}, true},
    {"TimeJump", "odd_time_jump.mkv", 0, 3, 64, 48, {10, 0, 0}, true},
    {"TimeJumpFromOneSecond", "odd_time_jump.mkv", 1, 3, 64, 48, {}, true},
    {"TimeJumpFarWindow", "odd_time_jump.mkv", 2000000000, 3, 64, 48, {}, true},
    {"CutBetweenKeyFrames", "odd_cut_between_keys.ts", 0, 30, 160, 120, FirstHalfOf30(), true},
    {"CutBetweenKeyFramesMidFile", "odd_cut_between_keys.ts", 12, 4, 160, 120, {25, 25, 25, 25}, true},
    {"CutWithFramesInTheDecoder", "odd_cut_bframes.mp4", 16, 4, 160, 120, {25, 21, 0, 0}, false},
};

// The system's DirectShow on Windows reads these files its own way; the rows hold our
// stand-in to what the FFmpeg front end does.
const EFrontEnd kFrontEnds[] = {
    EFrontEnd::Ffmpeg,
#ifndef _WIN32
    EFrontEnd::DirectShowFast,
#endif
};

INSTANTIATE_TEST_SUITE_P(Files, OddFiles,
                         ::testing::Combine(::testing::ValuesIn(kFrontEnds), ::testing::ValuesIn(kOddFiles)),
                         [](const ::testing::TestParamInfo<std::tuple<EFrontEnd, SOddFile>>& info) {
                             return std::string(FrontEndName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).pszName;
                         });

// odd_cut_at_2s.*: the same 10 s in each container, whose first key frame comes 3 s in; 25
// frames a second from there. The counts are those FLV has always given: SignVideoCalc2 also
// adds the frame at the window's end and the one after it, which ends the reading, while the
// graph delivers only the frames before its stop position.
struct SCutWindow {
    const char* pszName;
    int32_t nStart;
    int32_t nLength;
    std::vector<int32_t> ffmpegCounts;
    std::vector<int32_t> directShowCounts;
};

void PrintTo(const SCutWindow& c, std::ostream* pOs) { *pOs << c.nStart << " + " << c.nLength; }

const SCutWindow kCutWindows[] = {
    {"BeforeTheKeyFrame", 1, 4, {25, 25, 2, 0}, {25, 25, 0, 0}},
    {"AtZero", 0, 6, {25, 25, 25, 2, 0, 0}, {25, 25, 25, 0, 0, 0}},
    {"AfterTheKeyFrame", 5, 3, {25, 25, 25}, {25, 25, 25}},
};

const std::string kCutContainers[] = {"mp4", "mov", "avi", "mkv", "flv", "ts"};

class CutBeforeTheFirstKeyFrame : public DirectShowCalc,
                                  public ::testing::WithParamInterface<std::tuple<EFrontEnd, std::string, SCutWindow>> {
};

TEST_P(CutBeforeTheFirstKeyFrame, IsSignedFromThatKeyFrameInEveryContainer) {
    const auto [eFrontEnd, container, c] = GetParam();
    CRecord record(c.nStart, c.nLength);
    ASSERT_EQ(1, RunFrontEnd(eFrontEnd, "odd_cut_at_2s." + container, &record.video, &m_Report));
    EXPECT_EQ(160, record.video.nWidth);
    EXPECT_EQ(120, record.video.nHeight);
    ASSERT_EQ(c.nLength * 1540, record.video.cbData);
    EXPECT_EQ(eFrontEnd == EFrontEnd::Ffmpeg ? c.ffmpegCounts : c.directShowCounts, record.Counts());
    if (eFrontEnd == EFrontEnd::Ffmpeg) {
        EXPECT_TRUE(m_Report.lines.empty()) << testing::PrintToString(m_Report.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CutBeforeTheFirstKeyFrame,
                         ::testing::Combine(::testing::ValuesIn(kFrontEnds), ::testing::ValuesIn(kCutContainers),
                                            ::testing::ValuesIn(kCutWindows)),
                         [](const ::testing::TestParamInfo<std::tuple<EFrontEnd, std::string, SCutWindow>>& info) {
                             return std::string(FrontEndName(std::get<0>(info.param))) + "_" + std::get<1>(info.param) +
                                    "_" + std::get<2>(info.param).pszName;
                         });

// odd_cut_at_2s_raw.*: raw streams byte cut 2 s into 12 s with a key frame every 5 s, so that
// the first key frame comes about 3 s in. Raw MPEG-2 video is timed by its demuxer: its first
// decodable frame lies at 3 s. Raw H.264 and HEVC carry no times: their frames count from the
// first decoded one, 25 a second, and the 175 that follow the key frame end at 7 s.
struct SRawCutCase {
    const char* pszExtension;
    int32_t nStart;
    int32_t nLength;
    std::vector<int32_t> counts; // as the frames' nominal times give them
};

void PrintTo(const SRawCutCase& c, std::ostream* pOs) {
    *pOs << c.pszExtension << " " << c.nStart << " + " << c.nLength;
}

// Neither stream states its times: where the first frame falls between two of the nominal ones
// is up to the demuxer's reckoning, and each second counts from that frame, so a frame may move
// to the next second; SignVideoCalc2 also adds the frame at the window's end and the one after.
// The running totals are held to two frames of the nominal ones.
void ExpectNearlyNominal(const std::vector<int32_t>& nominal, const std::vector<int32_t>& counts) {
    ASSERT_EQ(nominal.size(), counts.size());
    int32_t nNominal = 0;
    int32_t nCounted = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        nNominal += nominal[i];
        nCounted += counts[i];
        EXPECT_NEAR(nNominal, nCounted, 2) << "up to second " << i << " of " << testing::PrintToString(counts);
    }
}

const SRawCutCase kRawCuts[] = {
    {"m2v", 0, 6, {25, 25, 25, 0, 0, 0}},
    {"m2v", 1, 4, {25, 25, 0, 0}},
    {"m2v", 3, 3, {25, 25, 25}},
    {"m2v", 5, 3, {25, 25, 25}},
    {"h264", 0, 6, {25, 25, 25, 25, 25, 25}},
    {"h264", 1, 4, {25, 25, 25, 25}},
    {"h264", 3, 3, {25, 25, 25}},
    {"h264", 5, 3, {25, 25, 0}},
    {"hevc", 0, 6, {25, 25, 25, 25, 25, 25}},
    {"hevc", 1, 4, {25, 25, 25, 25}},
    {"hevc", 3, 3, {25, 25, 25}},
    {"hevc", 5, 3, {25, 25, 0}},
};

class RawStreamCutBetweenKeyFrames : public DirectShowCalc,
                                     public ::testing::WithParamInterface<std::tuple<EFrontEnd, SRawCutCase>> {};

TEST_P(RawStreamCutBetweenKeyFrames, IsSignedFromItsFirstKeyFrameInItsDemuxersTimes) {
    const auto [eFrontEnd, c] = GetParam();
    CRecord record(c.nStart, c.nLength);
    ASSERT_EQ(1, RunFrontEnd(eFrontEnd, std::string("odd_cut_at_2s_raw.") + c.pszExtension, &record.video, &m_Report));
    EXPECT_EQ(160, record.video.nWidth);
    EXPECT_EQ(120, record.video.nHeight);
    ASSERT_EQ(c.nLength * 1540, record.video.cbData);
    ExpectNearlyNominal(c.counts, record.Counts());
}

INSTANTIATE_TEST_SUITE_P(Files, RawStreamCutBetweenKeyFrames,
                         ::testing::Combine(::testing::ValuesIn(kFrontEnds), ::testing::ValuesIn(kRawCuts)),
                         [](const ::testing::TestParamInfo<std::tuple<EFrontEnd, SRawCutCase>>& info) {
                             const SRawCutCase& c = std::get<1>(info.param);
                             return std::string(FrontEndName(std::get<0>(info.param))) + "_" + c.pszExtension +
                                    "_From" + std::to_string(c.nStart) + "For" + std::to_string(c.nLength);
                         });

} // namespace
} // namespace korlan::test
