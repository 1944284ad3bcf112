// Stopping SignVideoCalc2: the caller's cancel flag, the library's run flag; odd windows;
// calls on several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ffmpeg_test_support.h"
#include "sources/ffmpeg_frame.h"

namespace korlan::test {
namespace {

// Sets the run flag again however the test ends.
struct CEnableAfterwards {
    ~CEnableAfterwards() { SignVideoEnable(); }
};

// Makes the record hold the signature of the first second of h264.mp4.
void ComputeFirstSecond(CRecord& record) {
    SCalcReport report;
    ASSERT_EQ(RunCalc(FixturePath("h264.mp4"), &record.video, &report), 1);
    ASSERT_EQ(record.video.cbData, 1540);
}

TEST(Cancel, SetBeforeTheCallKeepsThePreviousBlobAndWritesAnEmptyStrip) {
    SScratchDir folder;
    const WideString stripPath = ToUtf16(folder.Folder() / "strip.jpg");
    CRecord record(0, 1);
    ComputeFirstSecond(record);
    const uint8_t* pbPrevious = record.video.pbData;
    const std::vector<uint8_t> previous = record.Blob();
    record.video.nLength = 4;

    const int32_t bCancel = 1;
    SCalcReport report;
    SCalcOptions options;
    options.pbCancel = &bCancel;
    options.pwszStripPath = stripPath.c_str();
    EXPECT_EQ(RunCalc(FixturePath("mjpeg.avi"), &record.video, &report, options), 1);
    EXPECT_EQ(record.video.pbData, pbPrevious);
    EXPECT_EQ(record.Blob(), previous);
    EXPECT_EQ(record.video.nWidth, 160); // the new video's size is set all the same
    EXPECT_EQ(record.video.nHeight, 120);
    EXPECT_TRUE(report.progress.empty());
    EXPECT_TRUE(report.lines.empty());
    EXPECT_TRUE(std::filesystem::exists(folder.Folder() / "strip.jpg"));
}

struct SCancelOnProgress {
    int32_t bCancel = 0;
    int32_t nCalls = 0;
};

void KORLAN_CALL CancelOnFirstProgress(void* pUser, double) {
    auto* p = static_cast<SCancelOnProgress*>(pUser);
    ++p->nCalls;
    p->bCancel = 1;
}

TEST(Cancel, FromTheProgressCallbackStopsAtTheNextPacket) {
    SScratchDir folder;
    const WideString stripPath = ToUtf16(folder.Folder() / "strip.jpg");
    CRecord record(0, 1);
    ComputeFirstSecond(record);
    const std::vector<uint8_t> previous = record.Blob();
    record.video.nLength = 3;

    SCancelOnProgress cancel;
    SCalcReport report;
    SCalcOptions options;
    options.pbCancel = &cancel.bCancel;
    options.pfnProgress = CancelOnFirstProgress;
    options.pUser = &cancel;
    options.pwszStripPath = stripPath.c_str();
    EXPECT_EQ(RunCalc(FixturePath("mjpeg.avi"), &record.video, &report, options), 1);
    EXPECT_EQ(cancel.nCalls, 1); // one frame per packet in this file
    EXPECT_EQ(record.Blob(), previous);
    EXPECT_TRUE(std::filesystem::exists(folder.Folder() / "strip.jpg"));
}

TEST(RunFlag, ClearedBeforeTheCallFailsTheOpen) {
    CEnableAfterwards enableAfterwards;
    SignVideoDisable();
    EXPECT_EQ(IsAbortRequested(nullptr), 1);
    CRecord record(0, 1);
    SCalcReport report;
    EXPECT_EQ(RunCalc(FixturePath("h264.mp4"), &record.video, &report), 0);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_EQ(record.video.pbData, nullptr);
}

// Clears the run flag from another thread once the frame at 1 s has been reported, and waits
// until that thread is done, so that the next read from the file fails.
void KORLAN_CALL DisableFromAnotherThreadAtOneSecond(void* pUser, double dFraction) {
    auto* pDone = static_cast<bool*>(pUser);
    if (*pDone || dFraction * 3.0 < 1.0) return;
    std::thread([] { SignVideoDisable(); }).join();
    *pDone = true;
}

TEST(RunFlag, ClearedDuringTheRunStoresWhatWasDecoded) {
    // Small compressed frames, many of them in the demuxer's buffer, and large raw frames, one of
    // which the interrupt can cut short.
    for (const char* pszFile : {"mjpeg.avi", "nv12.nut"}) {
        SCOPED_TRACE(pszFile);
        CRecord record(0, 3);
        bool bDisabled = false;
        SCalcReport report;
        SCalcOptions options;
        options.pfnProgress = DisableFromAnotherThreadAtOneSecond;
        options.pUser = &bDisabled;
        int32_t nResult = 0;
        {
            CEnableAfterwards enableAfterwards;
            nResult = RunCalc(FixturePath(pszFile), &record.video, &report, options);
            EXPECT_EQ(IsAbortRequested(nullptr), 1);
        }
        EXPECT_EQ(IsAbortRequested(nullptr), 0);
        ASSERT_TRUE(bDisabled);
        EXPECT_EQ(nResult, 1);
        // No packet read after the flag was cleared reaches the decoder: the frame at 1 s that
        // cleared it is the last one, and no cut packet is reported.
        EXPECT_EQ(record.Counts(), (std::vector<int32_t>{25, 1, 0}));
        EXPECT_TRUE(report.lines.empty()) << testing::PrintToString(report.lines);
    }
}

TEST(Windows, LengthZeroStoresAnEmptyBlob) {
    CRecord record(0, 0);
    SCalcReport report;
    ASSERT_EQ(RunCalc(FixturePath("h264.mp4"), &record.video, &report), 1);
    EXPECT_EQ(record.video.cbData, 0);
    EXPECT_NE(record.video.pbData, nullptr); // an empty block of the library's
    EXPECT_EQ(report.progress, std::vector<double>{1.0});
}

TEST(Windows, StartingAfterTheLastFrameStoresZeroCounts) {
    CRecord record(100, 3);
    SCalcReport report;
    ASSERT_EQ(RunCalc(FixturePath("h264.mp4"), &record.video, &report), 1);
    EXPECT_EQ(record.video.nDuration, 4);
    ASSERT_EQ(record.video.cbData, 3 * 1540);
    EXPECT_EQ(record.Blob(), std::vector<uint8_t>(3 * 1540, 0));
    EXPECT_TRUE(report.progress.empty());
}

TEST(Threads, ParallelCallsGiveTheBlobsOfCallsOneAtATime) {
    const char* const apszFiles[] = {"h264.mp4", "vp9.webm", "mjpeg.avi", "mpeg2_two_programs.ts"};
    std::vector<std::vector<uint8_t>> sequential;
    for (const char* pszFile : apszFiles) {
        CRecord record(0, 3);
        SCalcReport report;
        ASSERT_EQ(RunCalc(FixturePath(pszFile), &record.video, &report), 1) << pszFile;
        sequential.push_back(record.Blob());
    }
    std::vector<std::vector<uint8_t>> parallel(std::size(apszFiles));
    std::vector<int32_t> results(std::size(apszFiles), -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(apszFiles); ++i) {
        threads.emplace_back([&, i] {
            CRecord record(0, 3);
            SCalcReport report;
            results[i] = RunCalc(FixturePath(apszFiles[i]), &record.video, &report);
            parallel[i] = record.Blob();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < std::size(apszFiles); ++i) {
        EXPECT_EQ(results[i], 1) << apszFiles[i];
        EXPECT_EQ(parallel[i], sequential[i]) << apszFiles[i];
    }
}

} // namespace
} // namespace korlan::test
