// SignVideoCalc2 on windows that start mid-file: every frame of the window is counted whatever
// the container, as if the file had been decoded from its start.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "ffmpeg_test_support.h"
#include "sources/ffmpeg_frame.h"

namespace korlan::test {
namespace {

// Sends one packet (NULL drains) and hands every frame it yields to the per-frame step.
void DecodeInto(SCalcWork& work, const AVPacket* pPacket) {
    avcodec_send_packet(work.pDecoderContext, pPacket);
    while (!work.bEndReached && avcodec_receive_frame(work.pDecoderContext, work.pFrame) == 0) {
        ProcessDecodedFrame(work.pFrame, work);
        av_frame_unref(work.pFrame);
    }
}

// The window's signature the slow, sure way: plain FFmpeg calls decode every frame from the
// file's start, without any seek, and the per-frame step skips those before the window.
void DecodeFromStart(const std::string& path, CRecord* pRecord) {
    SCalcWork work;
    av_dict_set(&work.pFormatOptions, "scan_all_pmts", "1", 0);
    ASSERT_GE(avformat_open_input(&work.pFormat, path.c_str(), nullptr, &work.pFormatOptions), 0);
    ASSERT_GE(avformat_find_stream_info(work.pFormat, nullptr), 0);
    work.nStreamIndex = av_find_best_stream(work.pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(work.nStreamIndex, 0);
    const AVStream* pStream = work.pFormat->streams[work.nStreamIndex];
    work.dTimeBase = av_q2d(pStream->time_base);
    if (work.pFormat->start_time != AV_NOPTS_VALUE) work.dContainerStart = work.pFormat->start_time / 1e6;
    if (pStream->avg_frame_rate.num > 0) work.dFrameStep = 1.0 / av_q2d(pStream->avg_frame_rate);

    const AVCodec* pCodec = avcodec_find_decoder(pStream->codecpar->codec_id);
    work.pDecoderContext = avcodec_alloc_context3(pCodec);
    ASSERT_GE(avcodec_parameters_to_context(work.pDecoderContext, pStream->codecpar), 0);
    ASSERT_GE(avcodec_open2(work.pDecoderContext, pCodec, nullptr), 0);
    work.pFrame = av_frame_alloc();
    work.pPacket = av_packet_alloc();

    // Every clip here outlasts its windows, so the duration only needs to be long enough.
    const double dDuration = 1e9;
    PrepareFrameWork(work, work.pDecoderContext->width, work.pDecoderContext->height, pRecord->video.nStart,
                     pRecord->video.nLength, &dDuration);
    while (!work.bEndReached && av_read_frame(work.pFormat, work.pPacket) >= 0) {
        if (work.pPacket->stream_index == work.nStreamIndex) DecodeInto(work, work.pPacket);
        av_packet_unref(work.pPacket);
    }
    if (!work.bEndReached) DecodeInto(work, nullptr);

    int32_t cbData = 0;
    const int32_t* pBlob = FinalizeSignature(work.ppState, &cbData);
    pRecord->video.pbData = new uint8_t[static_cast<size_t>(cbData)];
    std::memcpy(pRecord->video.pbData, pBlob, static_cast<size_t>(cbData));
    pRecord->video.cbData = cbData;
}

double DiffWithoutShift(const SVideoSignature& a, const SVideoSignature& b) {
    double dDiff = -1.0;
    SignVideoDiff(&a, &b, &dDiff, nullptr, 0);
    return dDiff;
}

struct SSeekCase {
    const char* pszName;
    const char* pszFile;
    std::vector<int32_t> anStarts;
    bool bSeekFails; // the demuxer refuses the first seek, which is logged
};

void PrintTo(const SSeekCase& c, std::ostream* pOs) { *pOs << c.pszFile; }

class MidFileWindows : public testing::TestWithParam<SSeekCase> {};

TEST_P(MidFileWindows, CountEveryFrameAsADecodeFromTheStartDoes) {
    const SSeekCase& c = GetParam();
    const std::string path = FixturePath(c.pszFile);
    for (const int32_t nStart : c.anStarts) {
        SCOPED_TRACE("window from " + std::to_string(nStart) + " s");
        CRecord record(nStart, 3);
        SCalcReport report;
        ASSERT_EQ(RunCalc(path, &record.video, &report), 1);
        if (c.bSeekFails) {
            EXPECT_EQ(report.lines, std::vector<WideString>{KORLAN_WIDE("[ERROR] [") + ToUtf16(path) +
                                                            KORLAN_WIDE("] Could not seek to position.\n")});
        } else {
            EXPECT_TRUE(report.lines.empty());
        }
        CRecord reference(nStart, 3);
        ASSERT_NO_FATAL_FAILURE(DecodeFromStart(path, &reference));
        const std::vector<int32_t> counts = reference.Counts();
        ASSERT_NEAR(std::accumulate(counts.begin(), counts.end(), 0), 75, 1) << testing::PrintToString(counts);

        EXPECT_EQ(record.Counts(), counts);
        EXPECT_LT(DiffWithoutShift(record.video, reference.video), 1.0);
        ASSERT_FALSE(report.progress.empty());
        EXPECT_LT(report.progress.front(), 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, MidFileWindows,
    testing::Values(
        // Key frames at 0 and 10 s; the demuxer's seek lands after the key frame before the window.
        SSeekCase{"TransportStream", "seek_gop10.ts", {3, 12}, false},
        SSeekCase{"TwoPrograms", "seek_two_programs.ts", {3, 12}, false},
        SSeekCase{"Matroska", "seek_gop10.mkv", {3, 12}, false}, SSeekCase{"Mp4", "seek_gop10.mp4", {3, 12}, false},
        // No timestamps: frames are timed by counting from the first one.
        SSeekCase{"RawH264", "seek_gop10.h264", {3, 12}, true},
        // The window at 4 s begins with the two B frames that precede the key frame at 4.08 s on
        // screen and need the GOP before it.
        SSeekCase{"OpenGopMpeg2", "seek_open_gop.ts", {4, 12}, false}),
    [](const testing::TestParamInfo<SSeekCase>& info) { return std::string(info.param.pszName); });

} // namespace
} // namespace korlan::test
