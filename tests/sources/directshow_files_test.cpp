// SignVideoCalc on real files: codecs, the window's seek, the duration, and agreement with
// the FFmpeg front end.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "directshow_test_support.h"

namespace korlan::test {
namespace {

class DirectShowFiles : public ComTest {
protected:
    SCalcReport m_Report;
};

struct SCodecCase {
    const char* pszFile;
    int32_t nWidth, nHeight;
};

void PrintTo(const SCodecCase& c, std::ostream* pOs) { *pOs << c.pszFile; }

class DirectShowCodec : public DirectShowFiles, public ::testing::WithParamInterface<SCodecCase> {};

TEST_P(DirectShowCodec, DecodesTheWindowOfTheVideoStream) {
    const SCodecCase& c = GetParam();
    CRecord record(0, 2);
    ASSERT_EQ(1, RunDirectShow(DirectShowFixture(c.pszFile), &record.video, &m_Report));
    EXPECT_EQ(c.nWidth, record.video.nWidth);
    EXPECT_EQ(c.nHeight, record.video.nHeight);
    ASSERT_EQ(2 * 1540, record.video.cbData);
    EXPECT_GT(record.Count(0), 0);
    EXPECT_GT(record.Count(1), 0);
    // A decoded picture of testsrc2 or colour bars is not black.
    EXPECT_GT(record.Cell(kMeanR, 0, 0) + record.Cell(kMeanG, 0, 0) + record.Cell(kMeanB, 0, 0), 0);
}

std::vector<SCodecCase> CodecCases() {
    std::vector<SCodecCase> cases = {{"dshow_av.mp4", 162, 120},
                                     {"dshow_video.mkv", 96, 64},
                                     {"h264.mp4", 200, 112},
                                     {"vp9.webm", 160, 90},
                                     {"mjpeg.avi", 160, 120}};
#ifndef _WIN32
    // Wine's DirectShow connects no MPEG transport stream, and its GStreamer decoder crashes on
    // raw NV12 in NUT: these two inputs are left to our stand-in.
    cases.insert(cases.end(), {{"mpeg2_two_programs.ts", 176, 144}, {"nv12.nut", 96, 64}});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, DirectShowCodec, ::testing::ValuesIn(CodecCases()),
                         [](const ::testing::TestParamInfo<SCodecCase>& info) {
                             std::string name = info.param.pszFile;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST_F(DirectShowFiles, FilesThatCannotBeReadFailAtTheSourceOrTheConnection) {
    struct SCase {
        const char* pszFile;
        const KorlanChar16* pszLastLine;
    };
    const KorlanChar16* const pszSourceFailed = KORLAN_WIDE("SignVideoCalc: AddSourceFilter() failed\n");
    const KorlanChar16* const pszConnectFailed =
        KORLAN_WIDE("SignVideoCalc: ConnectFilters(m_pGraph, m_pSrcFilter, m_pGrabberFilter) failed\n");
#ifdef _WIN32
    // The platform reads a file of no known type with its plain file source, which any file
    // opens; then no filter takes the bytes.
    const KorlanChar16* const pszNotMediaFailed = pszConnectFailed;
#else
    const KorlanChar16* const pszNotMediaFailed = pszSourceFailed;
#endif
    for (const SCase& c : {SCase{"dshow_not_media.txt", pszNotMediaFailed}, SCase{"no_such_file.mp4", pszSourceFailed},
                           SCase{"dshow_nodecoder.avi", pszConnectFailed}}) {
        SCalcReport report;
        CRecord record(0, 1);
        EXPECT_EQ(0, RunDirectShow(DirectShowFixture(c.pszFile), &record.video, &report)) << c.pszFile;
        ASSERT_FALSE(report.lines.empty());
        EXPECT_EQ(c.pszLastLine, report.lines.back()) << c.pszFile;
    }
}

// Black until 300 s, white from then on: a run that did not seek to the window's start
// would begin with black seconds.
TEST_F(DirectShowFiles, WindowLateInTheFileIsSoughtTo) {
    CRecord record(300, 60);
    ASSERT_EQ(1, RunDirectShow(DirectShowFixture("ds_black_then_white.mkv"), &record.video, &m_Report));
    ASSERT_EQ(60 * 1540, record.video.cbData);
    EXPECT_EQ(std::vector<int32_t>(60, 2), record.Counts());
    for (int32_t s : {0, 30, 59}) {
        EXPECT_GT(record.Cell(kMeanR, s, 0), 250) << "second " << s;
    }
#ifdef _WIN32
    // The platform's grabber counts sample times from the seek point, which never lie inside a
    // window that starts later than its length.
    EXPECT_TRUE(m_Report.progress.empty());
#else
    ASSERT_FALSE(m_Report.progress.empty());
    EXPECT_NEAR(0.5 / 60, m_Report.progress.front(), 1e-9) << "the frame at 300.0 s lies on the window's edge";
#endif
    EXPECT_EQ(361, record.video.nDuration);
}

TEST_F(DirectShowFiles, DurationIsCutToWholeSeconds) {
    CRecord record(0, 1);
    ASSERT_EQ(1, RunDirectShow(DirectShowFixture("ds_12_9_seconds.mkv"), &record.video, &m_Report));
    EXPECT_EQ(12, record.video.nDuration);
}

// Latin, CJK and a character beyond the 16-bit range (a surrogate pair) in the file's name:
// the source filter is handed the whole UTF-16 path.
TEST_F(DirectShowFiles, NonAsciiWidePathIsOpened) {
    SScratchDir dir;
    const std::filesystem::path copy = dir.Folder() / Utf8Path(u8"vidéo_日本語_😀.mp4");
    std::filesystem::copy_file(Utf8Path(FixturePath(std::string(u8"vidéo_日本語.mp4"))), copy);
    const WideString path = ToUtf16(copy);
    CRecord record(0, 2);
    ASSERT_EQ(1, RunDirectShow(path, &record.video, &m_Report)) << testing::PrintToString(m_Report.lines);
    ASSERT_GE(m_Report.lines.size(), 2u);
    EXPECT_EQ(KORLAN_WIDE("SignVideoCalc: open ") + path + KORLAN_WIDE("\n"), m_Report.lines[1]);
    EXPECT_EQ(160, record.video.nWidth);
    ASSERT_EQ(2 * 1540, record.video.cbData);
    EXPECT_NEAR(25, record.Count(0), 1);
    EXPECT_NEAR(25, record.Count(1), 1);
}

// The two front ends decode and convert differently, but see the same pictures.
TEST_F(DirectShowFiles, BothFrontEndsGiveTheSameClipCloseSignatures) {
    struct SClip {
        const char* pszFile;
        CRecord direct{0, 3};
        CRecord ffmpeg{0, 3};
    };
    SClip clips[] = {{"h264.mp4"}, {"dshow_video.mkv"}};
    for (SClip& clip : clips) {
        SCalcReport report;
        ASSERT_EQ(1, RunDirectShow(DirectShowFixture(clip.pszFile), &clip.direct.video, &report));
        ASSERT_EQ(1, RunCalc(FixturePath(std::string(clip.pszFile)), &clip.ffmpeg.video, &report));
    }
    const double dSame = DiffWithShiftOne(clips[0].direct.video, clips[0].ffmpeg.video);
    const double dSameOther = DiffWithShiftOne(clips[1].direct.video, clips[1].ffmpeg.video);
    const double dDifferent = DiffWithShiftOne(clips[0].direct.video, clips[1].ffmpeg.video);
    std::printf("SignVideoDiff, shift bound 1: same clip %.3f (h264.mp4), %.3f (dshow_video.mkv); "
                "different clips %.3f\n",
                dSame, dSameOther, dDifferent);
    RecordProperty("same_clip", std::to_string(dSame));
    RecordProperty("different_clips", std::to_string(dDifferent));
    EXPECT_GE(dSame, 0.0);
    EXPECT_LT(dSame * 20, dDifferent);
    EXPECT_LT(dSameOther * 20, dDifferent);
}

struct SAgreementCase {
    const char* pszName;
    const char* pszFile;
    int32_t nStart;
};

void PrintTo(const SAgreementCase& c, std::ostream* pOs) { *pOs << c.pszFile << " from " << c.nStart << " s"; }

class FrontEndAgreement : public DirectShowFiles, public ::testing::WithParamInterface<SAgreementCase> {};

// Both front ends get every frame of the window, wherever it starts and whatever the container.
TEST_P(FrontEndAgreement, BothGiveTheSameSignature) {
    const SAgreementCase& c = GetParam();
    CRecord direct(c.nStart, 3);
    CRecord ffmpeg(c.nStart, 3);
    ASSERT_EQ(1, RunDirectShow(DirectShowFixture(c.pszFile), &direct.video, &m_Report))
        << testing::PrintToString(m_Report.lines);
    SCalcReport report;
    ASSERT_EQ(1, RunCalc(FixturePath(std::string(c.pszFile)), &ffmpeg.video, &report));
    EXPECT_NEAR(75, direct.Frames(), 1) << testing::PrintToString(direct.Counts());
    EXPECT_NEAR(75, ffmpeg.Frames(), 1) << testing::PrintToString(ffmpeg.Counts());
    EXPECT_LT(DiffWithShiftOne(direct.video, ffmpeg.video), 1.0);
}

std::vector<SAgreementCase> AgreementCases() {
    std::vector<SAgreementCase> cases = {{"Mp4", "seek_gop10.mp4", 0},
                                         {"Mp4MidFile", "seek_gop10.mp4", 12},
                                         {"Matroska", "seek_gop10.mkv", 0},
                                         {"RawH264", "seek_gop10.h264", 0}};
#ifndef _WIN32
    // Wine's DirectShow connects no MPEG transport stream: they are left to our stand-in.
    cases.insert(cases.end(), {{"TransportStreamFromTheStart", "seek_gop10.ts", 0},
                               {"TransportStreamMidFile", "seek_gop10.ts", 12}});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, FrontEndAgreement, ::testing::ValuesIn(AgreementCases()),
                         [](const ::testing::TestParamInfo<SAgreementCase>& info) {
                             return std::string(info.param.pszName);
                         });

} // namespace
} // namespace korlan::test
