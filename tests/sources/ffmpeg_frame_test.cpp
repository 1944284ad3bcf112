// The per-frame step on frames made here: pre-conversion of semi-planar formats, frame times,
// the window, progress and the thumbnail schedule.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "sources/ffmpeg_frame.h"

namespace korlan {
namespace {

// av_frame_free takes the address of the pointer, so the deleter passes its own parameter's
// address; FramePtr then frees frames on every exit from a test.
struct SFrameDeleter {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
using FramePtr = std::unique_ptr<AVFrame, SFrameDeleter>;

// Buffers are 32-byte aligned; EXPECT rather than ASSERT because an ASSERT cannot sit in a
// function that returns a value.
FramePtr MakeFrame(AVPixelFormat format, int nWidth, int nHeight) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = nWidth;
    frame->height = nHeight;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 32), 0);
    return frame;
}

// A uniform yuv420p frame of luma nLuma and neutral chroma, with its timestamps.
FramePtr MakeGreyFrame(int nLuma, int64_t nBestEffort, int64_t nPts, int nWidth = 32, int nHeight = 16) {
    // Chroma planes of 4:2:0 have (nHeight + 1) / 2 rows, e.g. 8 for the default height 16; 128 in
    // both makes the chroma neutral, so the frame is grey.
    FramePtr frame = MakeFrame(AV_PIX_FMT_YUV420P, nWidth, nHeight);
    std::memset(frame->data[0], nLuma, static_cast<size_t>(frame->linesize[0]) * nHeight);
    std::memset(frame->data[1], 128, static_cast<size_t>(frame->linesize[1]) * ((nHeight + 1) / 2));
    std::memset(frame->data[2], 128, static_cast<size_t>(frame->linesize[2]) * ((nHeight + 1) / 2));
    frame->best_effort_timestamp = nBestEffort;
    frame->pts = nPts;
    return frame;
}

// RecordProgress ignores its context argument and appends here; Prepare clears it, so each test
// sees only the fractions of its own frames.
std::vector<double> g_progress;
void KORLAN_CALL RecordProgress(void*, double dFraction) { g_progress.push_back(dFraction); }

// Work prepared as SignVideoCalc2 prepares it, with timestamps in milliseconds.
void Prepare(SCalcWork& work, int nWidth, int nHeight, int32_t nStart, int32_t nLength,
             const double* pdDuration = nullptr) {
    // After the real preparation the time base becomes 1 ms, so a timestamp of 11400 means 11.4 s.
    PrepareFrameWork(work, nWidth, nHeight, nStart, nLength, pdDuration);
    work.dTimeBase = 0.001;
    work.pfnProgress = RecordProgress;
    g_progress.clear();
}

// The cases imply a 300 by 225 cell: 1920x1080 gives 300 by 1080*300/1920 = 168.75, rounded to
// 169, centred at (225 - 169) / 2 = 28; 736x576 gives 225*736/576 = 287.5, rounded to 288, offset
// (300 - 288) / 2 = 6; 32x4000 gives width 1.8, rounded to 2, offset 149.
TEST(ThumbnailLayout, FitsTheCellKeepingTheShape) {
    struct SCase {
        int32_t nWidth, nHeight, nThumbWidth, nThumbHeight, nOffsetX, nOffsetY;
    };
    const SCase aCases[] = {
        {1920, 1080, 300, 169, 0, 28}, // 16:9
        {736, 576, 288, 225, 6, 0},    // 287.5 rounds up
        {640, 480, 300, 225, 0, 0},    // exactly 4:3 takes the full width
        {32, 4000, 2, 225, 149, 0},    // very tall
        {0, 0, 0, 0, 0, 0},            // a decoder that reports no size
        {224, 0, 0, 0, 0, 0},
    };
    for (const SCase& c : aCases) {
        const SThumbnailLayout layout = ComputeThumbnailLayout(c.nWidth, c.nHeight);
        EXPECT_EQ(layout.nWidth, c.nThumbWidth) << c.nWidth << "x" << c.nHeight;
        EXPECT_EQ(layout.nHeight, c.nThumbHeight) << c.nWidth << "x" << c.nHeight;
        // Offsets are only checked for a layout with a size; for a zero size they are not part of
        // what is tested.
        if (c.nThumbWidth > 0) {
            EXPECT_EQ(layout.nOffsetX, c.nOffsetX) << c.nWidth << "x" << c.nHeight;
            EXPECT_EQ(layout.nOffsetY, c.nOffsetY) << c.nWidth << "x" << c.nHeight;
        }
    }
}

// The semi-planar frame holding the same samples as a planar one: chroma interleaved (V first
// for nv21), 16-bit samples moved to the high bits and byte-swapped for big-endian formats.
struct SSemiPlanarCase {
    // The semi-planar format under test.
    AVPixelFormat format;
    // The planar format whose samples it holds.
    AVPixelFormat planar;
    // True for nv21, whose interleaved chroma puts V before U.
    bool bVFirst;
};

void PrintTo(const SSemiPlanarCase& c, std::ostream* pOs) { *pOs << av_get_pix_fmt_name(c.format); }

FramePtr MakeSemiPlanar(const AVFrame& planar, const SSemiPlanarCase& c) {
    FramePtr frame = MakeFrame(c.format, planar.width, planar.height);
    const AVPixFmtDescriptor* pDesc = av_pix_fmt_desc_get(c.format);
    const bool bWide = pDesc->comp[0].depth > 8;
    const bool bBigEndian = (pDesc->flags & AV_PIX_FMT_FLAG_BE) != 0;
    // Chroma sizes round up: width 70 with a horizontal shift of 1 gives 35, height 38 gives 19;
    // 4:4:4 formats shift by 0.
    const int nChromaWidth = AV_CEIL_RSHIFT(planar.width, pDesc->log2_chroma_w);
    const int nChromaHeight = AV_CEIL_RSHIFT(planar.height, pDesc->log2_chroma_h);
    auto put = [&](uint8_t* pRow, int nIndex, const uint8_t* pSrcRow, int nSrcIndex) {
        if (!bWide) {
            pRow[nIndex] = pSrcRow[nSrcIndex];
            return;
        }
        uint16_t v = 0;
        std::memcpy(&v, pSrcRow + 2 * nSrcIndex, 2);
        // A 10-bit sample moves to the high bits, e.g. 940 becomes 60160, and the two bytes are
        // then written in the target format's order.
        v = static_cast<uint16_t>(v << 6);
        const uint8_t ab[2] = {static_cast<uint8_t>(bBigEndian ? v >> 8 : v),
                               static_cast<uint8_t>(bBigEndian ? v : v >> 8)};
        std::memcpy(pRow + 2 * nIndex, ab, 2);
    };
    for (int y = 0; y < planar.height; ++y) {
        for (int x = 0; x < planar.width; ++x) {
            put(frame->data[0] + y * frame->linesize[0], x, planar.data[0] + y * planar.linesize[0], x);
        }
    }
    for (int y = 0; y < nChromaHeight; ++y) {
        uint8_t* pRow = frame->data[1] + y * frame->linesize[1];
        for (int x = 0; x < nChromaWidth; ++x) {
            // put takes sample indexes, so U and V of chroma column x land at samples 2x and 2x +
            // 1, swapped when bVFirst; wide formats double them to bytes inside put.
            put(pRow, 2 * x + (c.bVFirst ? 1 : 0), planar.data[1] + y * planar.linesize[1], x);
            put(pRow, 2 * x + (c.bVFirst ? 0 : 1), planar.data[2] + y * planar.linesize[2], x);
        }
    }
    return frame;
}

// Random samples within the planar format's depth; the seed is printed on failure.
FramePtr MakeNoiseFrame(AVPixelFormat format, int nWidth, int nHeight, uint32_t nSeed) {
    FramePtr frame = MakeFrame(format, nWidth, nHeight);
    const AVPixFmtDescriptor* pDesc = av_pix_fmt_desc_get(format);
    const int nDepth = pDesc->comp[0].depth;
    std::mt19937 random(nSeed);
    for (int nPlane = 0; nPlane < 3; ++nPlane) {
        const int nRows = nPlane == 0 ? nHeight : AV_CEIL_RSHIFT(nHeight, pDesc->log2_chroma_h);
        const int nColumns = nPlane == 0 ? nWidth : AV_CEIL_RSHIFT(nWidth, pDesc->log2_chroma_w);
        for (int y = 0; y < nRows; ++y) {
            uint8_t* pRow = frame->data[nPlane] + y * frame->linesize[nPlane];
            for (int x = 0; x < nColumns; ++x) {
                // For 10 bits the modulus is (235 << 2) - 16 = 924, giving samples 16 to 939; for
                // 8 bits 16 to 234.
                const uint16_t v = static_cast<uint16_t>(16 + random() % ((235u << (nDepth - 8)) - 16));
                if (nDepth > 8) {
                    std::memcpy(pRow + 2 * x, &v, 2);
                } else {
                    pRow[x] = static_cast<uint8_t>(v);
                }
            }
        }
    }
    return frame;
}

class SemiPlanarFrames : public testing::TestWithParam<SSemiPlanarCase> {};

TEST_P(SemiPlanarFrames, GiveThePictureOfTheirPlanarForm) {
    const SSemiPlanarCase& c = GetParam();
    if (!sws_isSupportedInput(c.format)) {
        GTEST_SKIP() << av_get_pix_fmt_name(c.format) << " is not read by this FFmpeg's scaler";
    }
    // Offsetting the seed by the format gives each case its own but repeatable noise, and the
    // trace puts the seed in every failure message.
    const uint32_t nSeed = 20240611u + static_cast<uint32_t>(c.format);
    SCOPED_TRACE(testing::Message() << "seed " << nSeed);
    // Two sizes in a row: the temporary frame must follow the size change.
    for (const auto& size : {std::pair<int, int>{70, 38}, std::pair<int, int>{34, 20}}) {
        FramePtr planar = MakeNoiseFrame(c.planar, size.first, size.second, nSeed);
        FramePtr semi = MakeSemiPlanar(*planar, c);
        // Only the best-effort time is set, at 1500 ms, so the converted frame must come out at
        // 1.5 s.
        semi->best_effort_timestamp = 1500;
        semi->pts = AV_NOPTS_VALUE;

        SCalcWork direct;
        Prepare(direct, size.first, size.second, 0, 2);
        ProcessDecodedFrame(planar.get(), direct);
        // A planar frame must go straight to the image, leaving no temporary frame allocated.
        EXPECT_EQ(direct.pTempFrame, nullptr) << "planar frames need no pre-conversion";

        SCalcWork converted;
        Prepare(converted, size.first, size.second, 0, 2);
        ProcessDecodedFrame(semi.get(), converted);
        ASSERT_NE(converted.pTempFrame, nullptr);
        EXPECT_EQ(converted.pTempFrame->format, c.planar);
        // The picture through the pre-conversion must match the direct planar one byte for byte,
        // at both sizes.
        EXPECT_EQ(converted.frameImage.m_Pixels, direct.frameImage.m_Pixels) << size.first << "x" << size.second;
        EXPECT_NEAR(converted.dCurrentTime, 1.5, 1e-12) << "timestamps travel with the converted frame";
    }
}

INSTANTIATE_TEST_SUITE_P(PreConversionTable, SemiPlanarFrames,
                         testing::Values(SSemiPlanarCase{AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, false},
                                         SSemiPlanarCase{AV_PIX_FMT_NV21, AV_PIX_FMT_YUV420P, true},
                                         SSemiPlanarCase{AV_PIX_FMT_NV16, AV_PIX_FMT_YUV422P, false},
                                         SSemiPlanarCase{AV_PIX_FMT_P010LE, AV_PIX_FMT_YUV420P10LE, false},
                                         SSemiPlanarCase{AV_PIX_FMT_P010BE, AV_PIX_FMT_YUV420P10LE, false},
                                         SSemiPlanarCase{AV_PIX_FMT_P016LE, AV_PIX_FMT_YUV420P10LE, false},
                                         SSemiPlanarCase{AV_PIX_FMT_P016BE, AV_PIX_FMT_YUV420P10LE, false},
                                         SSemiPlanarCase{AV_PIX_FMT_P210LE, AV_PIX_FMT_YUV422P10LE, false},
                                         SSemiPlanarCase{AV_PIX_FMT_P410LE, AV_PIX_FMT_YUV444P10LE, false}),
                         [](const testing::TestParamInfo<SSemiPlanarCase>& info) {
                             return std::string(av_get_pix_fmt_name(info.param.format));
                         });

// With the start at 1.4 s, 11400 ms gives 10.0 and beats the pts of 999; with no best-effort time
// the pts of 11400 gives 10.0; with neither the time is the previous 5.0 plus 0.04.
TEST(FrameTime, BestEffortThenPtsThenFrameRate) {
    struct SCase {
        int64_t nBestEffort, nPts;
        double dExpected;
    };
    // Time base 1 ms, container start 1.4 s, 25 frames per second, previous frame at 5 s.
    const SCase aCases[] = {
        {11400, 999, 10.0},
        {AV_NOPTS_VALUE, 11400, 10.0},
        {AV_NOPTS_VALUE, AV_NOPTS_VALUE, 5.04},
    };
    for (const SCase& c : aCases) {
        SCalcWork work;
        Prepare(work, 32, 16, 0, 20);
        work.dContainerStart = 1.4;
        work.dFrameStep = 1.0 / 25.0;
        work.dCurrentTime = 5.0;
        FramePtr frame = MakeGreyFrame(100, c.nBestEffort, c.nPts);
        ProcessDecodedFrame(frame.get(), work);
        EXPECT_NEAR(work.dCurrentTime, c.dExpected, 1e-9) << c.nBestEffort << " " << c.nPts;
    }
}

TEST(FrameTime, FramesWithoutTimestampsFollowTheFrameRate) {
    SCalcWork work;
    Prepare(work, 32, 16, 0, 1);
    work.dFrameStep = 1.0 / 25.0;
    for (int i = 0; i < 3; ++i) {
        FramePtr frame = MakeGreyFrame(100, AV_NOPTS_VALUE, AV_NOPTS_VALUE);
        ProcessDecodedFrame(frame.get(), work);
    }
    // The clock starts at 0, so the three frames land at 0.04, 0.08 and 0.12 s.
    EXPECT_NEAR(work.dCurrentTime, 0.12, 1e-12);
    ASSERT_EQ(g_progress.size(), 3u);
    // In a 1-second window from 0, the first frame at 0.04 s is 0.04 of the way.
    EXPECT_NEAR(g_progress[0], 0.04, 1e-12);
}

// Window from 10 to 20 s: 10.02 s reports (10.02 - 10) / 10 = 0.002, 15 s reports 0.5, 20 s
// reports 1.0 and does not end the window, and only 20.04 s sets bEndReached.
TEST(Window, AddsAndReportsOnlyFramesFromItsStartAndStopsAfterItsEnd) {
    SCalcWork work;
    Prepare(work, 32, 16, 10, 10);
    const int64_t anTimesMs[] = {9980, 10020, 15000, 20000, 20040};
    std::vector<bool> endReached;
    for (const int64_t nTime : anTimesMs) {
        FramePtr frame = MakeGreyFrame(100, nTime, AV_NOPTS_VALUE);
        ProcessDecodedFrame(frame.get(), work);
        endReached.push_back(work.bEndReached);
    }
    EXPECT_EQ(endReached, (std::vector<bool>{false, false, false, false, true}));
    // 9.98 s is before the window; 20.04 s is added but not reported.
    ASSERT_EQ(g_progress.size(), 3u);
    EXPECT_NEAR(g_progress[0], 0.002, 1e-9);
    EXPECT_NEAR(g_progress[1], 0.5, 1e-9);
    EXPECT_EQ(g_progress[2], 1.0);
    // The engine's clock starts at the first frame in the window.
    EXPECT_EQ((*work.ppState)->dFirstTimeMs, 10020.0);
    // Slots count from 10.02 s: 10.02 goes to slot 0, 15.0 (4.98 s later) to slot 4, 20.0 (9.98 s
    // later) to slot 9.
    EXPECT_EQ((*work.ppState)->pnCount[0], 1);
    EXPECT_EQ((*work.ppState)->pnCount[4], 1);
    EXPECT_EQ((*work.ppState)->pnCount[9], 1); // 20.04 s is 10.02 s after the origin: no slot
}

// With length 0 the frame at 0 s does not end the window, the one at 0.04 s does, and the two
// frames report a single fraction of 1.0 between them.
TEST(Window, EmptyWindowReportsItselfDone) {
    SCalcWork work;
    Prepare(work, 32, 16, 0, 0);
    FramePtr first = MakeGreyFrame(100, 0, AV_NOPTS_VALUE);
    ProcessDecodedFrame(first.get(), work);
    EXPECT_FALSE(work.bEndReached);
    FramePtr second = MakeGreyFrame(100, 40, AV_NOPTS_VALUE);
    ProcessDecodedFrame(second.get(), work);
    EXPECT_TRUE(work.bEndReached);
    EXPECT_EQ(g_progress, std::vector<double>{1.0});
}

// Luma of each frame differs, so a strip cell tells which frame it shows.
int32_t CellCentreBlue(const SCalcWork& work, int32_t nCell) {
    const SRgbImage& strip = work.previewStrip;
    const int32_t x = nCell * kStripCellPitch + kStripCellWidth / 2;
    return strip.m_Pixels[static_cast<size_t>(kStripHeight / 2) * strip.m_nStride + static_cast<size_t>(x) * 3];
}

// Trace against the due times: 9.5 is before the window, 10.3 fills the 10 s slot, 11.0 is
// skipped, 12.1 fills 12, 14.0 fills 14, 15.9 is early for 16, 16.05 fills 16, 18.0 fills 18, and
// 19.9 finds no slot left.
TEST(Thumbnails, AreDueAtFifthsOfTheWindowCountedFromTheDueTime) {
    SCalcWork work;
    Prepare(work, 64, 48, 10, 10);
    // Due at 10, 12, 14, 16, 18 s. 12.1 s is taken although 10.3 s + 2 s would be later, and
    // 15.9 s is not.
    const double adTimes[] = {9.5, 10.3, 11.0, 12.1, 14.0, 15.9, 16.05, 18.0, 19.9};
    const int32_t anExpectedFrame[] = {1, 3, 4, 6, 7};
    std::vector<int32_t> blueOfFrame;
    for (size_t i = 0; i < std::size(adTimes); ++i) {
        // Luma 40 + 20i differs per frame, and adding 0.5 rounds the seconds to whole
        // milliseconds.
        FramePtr frame = MakeGreyFrame(40 + 20 * static_cast<int>(i), static_cast<int64_t>(adTimes[i] * 1000.0 + 0.5),
                                       AV_NOPTS_VALUE, 64, 48);
        ProcessDecodedFrame(frame.get(), work);
        blueOfFrame.push_back(work.frameImage.m_Pixels[0]);
    }
    EXPECT_EQ(work.nThumbnailCount, 5);
    for (int32_t nCell = 0; nCell < 5; ++nCell) {
        EXPECT_NEAR(CellCentreBlue(work, nCell), blueOfFrame[anExpectedFrame[nCell]], 1) << "cell " << nCell;
    }
}

TEST(Thumbnails, WindowAfterTheEndTakesThemFromHalfASecondBeforeIt) {
    SCalcWork work;
    const double dDuration = 4.0;
    Prepare(work, 64, 48, 100, 3, &dDuration);
    const double adTimes[] = {3.0, 3.48, 3.52, 3.96};
    for (size_t i = 0; i < std::size(adTimes); ++i) {
        FramePtr frame = MakeGreyFrame(40 + 40 * static_cast<int>(i), static_cast<int64_t>(adTimes[i] * 1000.0),
                                       AV_NOPTS_VALUE, 64, 48);
        ProcessDecodedFrame(frame.get(), work);
        if (i == 2) {
            EXPECT_NEAR(CellCentreBlue(work, 0), work.frameImage.m_Pixels[0], 1);
        }
    }
    EXPECT_EQ(work.nThumbnailCount, 1); // the next is due at 4.5 s
    // No frame falls inside 100 to 103 s, so progress is never reported.
    EXPECT_TRUE(g_progress.empty());
}

TEST(Thumbnails, DecoderWithoutSizeDrawsNoneAndAddsNothing) {
    SCalcWork work;
    Prepare(work, 0, 0, 0, 2);
    // A copy of the strip before any frame, so any drawing into it would show as a difference.
    const std::vector<uint8_t> emptyStrip = work.previewStrip.m_Pixels;
    FramePtr frame = MakeGreyFrame(200, 0, AV_NOPTS_VALUE);
    ProcessDecodedFrame(frame.get(), work);
    EXPECT_EQ(work.previewStrip.m_Pixels, emptyStrip);
    EXPECT_EQ((*work.ppState)->pnCount[0], 0);
}

} // namespace
} // namespace korlan
