// Running graphs: the frames of a window, pacing, completion, Stop, reference counts.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "dshow_test_support.h"

namespace korlan::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr LONGLONG kSecond = 10000000; // 100-ns units

void SetWindow(SGrabberGraph& graph, LONGLONG llStart, LONGLONG llStop) {
    ASSERT_EQ(S_OK, graph.pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
    ASSERT_EQ(S_OK, graph.pSeeking->SetPositions(&llStart, AM_SEEKING_AbsolutePositioning, &llStop,
                                                 AM_SEEKING_AbsolutePositioning));
}

struct SWindowCase {
    const char* pszName;
    LONGLONG llStart;
    LONGLONG llStop; // negative: positions left at their defaults
    size_t nFrames;
    double dFirst;
};

class DshowWindow : public ComTest, public ::testing::WithParamInterface<SWindowCase> {};

// dshow_av.mp4 holds 100 frames at 25 fps, at 0.00, 0.04, ... 3.96 s.
TEST_P(DshowWindow, DeliversEveryFrameOfTheWindowInOrder) {
    const SWindowCase& c = GetParam();
    CRecordingCallback callback;
    SGrabberGraph graph;
    ASSERT_NO_FATAL_FAILURE(graph.Build("dshow_av.mp4", 1));
    if (c.llStop >= 0) {
        ASSERT_NO_FATAL_FAILURE(SetWindow(graph, c.llStart, c.llStop));
    }
    ASSERT_NO_FATAL_FAILURE(graph.RunWithoutClock());
    ASSERT_EQ(S_OK, graph.pGrabber->SetCallback(&callback, 1));

    // A second Run after Stop plays the same window again.
    for (int nRun = 0; nRun < 2; ++nRun) {
        const size_t nBefore = callback.FrameCount();
        ASSERT_EQ(S_OK, graph.pControl->Run());
        EXPECT_EQ(EC_COMPLETE, graph.WaitDone());
        EXPECT_EQ(S_OK, graph.pControl->Stop());
        const std::vector<CRecordingCallback::SFrame> frames = callback.Frames();
        ASSERT_EQ(nBefore + c.nFrames, frames.size()) << "run " << nRun;
        for (size_t i = nBefore; i < frames.size(); ++i) {
            const double dExpected = c.dFirst + 0.04 * static_cast<double>(i - nBefore);
            EXPECT_NEAR(dExpected, frames[i].dTime, 1e-6) << "frame " << i;
            EXPECT_EQ(488 * 120, frames[i].nLength);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, DshowWindow,
                         ::testing::Values(SWindowCase{"WholeFile", 0, -1, 100, 0.0},
                                           SWindowCase{"Middle", 1 * kSecond, 3 * kSecond, 50, 1.0},
                                           SWindowCase{"BetweenFrames", 1 * kSecond + 100000, 2 * kSecond, 24, 1.04},
                                           SWindowCase{"PastTheEnd", 3 * kSecond + kSecond / 2, 60 * kSecond, 12, 3.52},
                                           SWindowCase{"Empty", 2 * kSecond, 2 * kSecond, 0, 0.0}),
                         [](const ::testing::TestParamInfo<SWindowCase>& info) {
                             return std::string(info.param.pszName);
                         });

using DshowRun = ComTest;

TEST_F(DshowRun, FramesAreBottomUpBgrWithZeroPadding) {
    // dshow_video.mkv: red top half over blue bottom half, 96 pixels wide (rows of 288 bytes).
    CRecordingCallback callback(288);
    SGrabberGraph graph;
    ASSERT_NO_FATAL_FAILURE(graph.Build("dshow_video.mkv", 0));
    ASSERT_NO_FATAL_FAILURE(graph.RunWithoutClock());
    EXPECT_EQ(EC_COMPLETE, graph.PlayToEnd(&callback));
    const std::vector<CRecordingCallback::SFrame> frames = callback.Frames();
    ASSERT_EQ(30u, frames.size());
    for (const auto& frame : frames) {
        // The buffer starts with the picture's bottom row (blue) and ends with its top row (red).
        for (int x = 0; x < 96; x += 19) {
            EXPECT_GT(frame.firstRow[x * 3 + 0], 200) << "B of bottom row, x " << x;
            EXPECT_LT(frame.firstRow[x * 3 + 2], 60) << "R of bottom row, x " << x;
            EXPECT_LT(frame.lastRow[x * 3 + 0], 60) << "B of top row, x " << x;
            EXPECT_GT(frame.lastRow[x * 3 + 2], 200) << "R of top row, x " << x;
        }
    }

    // 162 pixels: 486 bytes of pixels and 2 of padding per row, left zero.
    CRecordingCallback padded(488);
    SGrabberGraph other;
    ASSERT_NO_FATAL_FAILURE(other.Build("dshow_av.mp4", 1));
    ASSERT_NO_FATAL_FAILURE(SetWindow(other, 0, kSecond / 5));
    ASSERT_NO_FATAL_FAILURE(other.RunWithoutClock());
    EXPECT_EQ(EC_COMPLETE, other.PlayToEnd(&padded));
    const std::vector<CRecordingCallback::SFrame> paddedFrames = padded.Frames();
    ASSERT_EQ(5u, paddedFrames.size());
    for (const auto& frame : paddedFrames) {
        EXPECT_EQ(0, frame.firstRow[486] | frame.firstRow[487] | frame.lastRow[486] | frame.lastRow[487]);
    }
}

TEST_F(DshowRun, DefaultClockPacesFramesWhileNoClockRunsAhead) {
    auto run = [](const char* pszFixture, LONGLONG llStop, bool bClock, bool bRestoreClock,
                  std::vector<CRecordingCallback::SFrame>* pFrames) {
        CRecordingCallback callback;
        SGrabberGraph graph;
        ASSERT_NO_FATAL_FAILURE(graph.Build(pszFixture, 0));
        ASSERT_NO_FATAL_FAILURE(SetWindow(graph, 2 * kSecond, llStop));
        if (!bClock) {
            ASSERT_NO_FATAL_FAILURE(graph.RunWithoutClock());
        }
        if (bRestoreClock) {
            ASSERT_EQ(S_OK, graph.pGraph->SetDefaultSyncSource());
        }
        ASSERT_EQ(S_OK, graph.pGrabber->SetCallback(&callback, 1));
        callback.Arm();
        ASSERT_EQ(S_OK, graph.pControl->Run());
        EXPECT_EQ(EC_COMPLETE, graph.WaitDone());
        graph.pControl->Stop();
        *pFrames = callback.Frames();
    };
    // dshow_video.mkv: 10 frames a second; ds_black_then_white.mkv: 2 a second for 361 s.
    std::vector<CRecordingCallback::SFrame> paced, restored, unpaced;
    ASSERT_NO_FATAL_FAILURE(run("dshow_video.mkv", 3 * kSecond, true, false, &paced));
    ASSERT_NO_FATAL_FAILURE(run("dshow_video.mkv", 3 * kSecond, false, true, &restored));
    ASSERT_NO_FATAL_FAILURE(run("ds_black_then_white.mkv", 62 * kSecond, false, false, &unpaced));
    ASSERT_EQ(10u, paced.size());
    ASSERT_EQ(10u, restored.size());
    ASSERT_EQ(120u, unpaced.size());
    // With a clock no frame comes before its time in the window (to the millisecond).
    for (const auto* pFrames : {&paced, &restored}) {
        for (const auto& frame : *pFrames) {
            const auto due = std::chrono::duration<double>(frame.dTime - 2.0);
            EXPECT_GE(frame.wallOffset + 1ms, due) << "frame at " << frame.dTime;
        }
    }
    // Without one, nothing waits for the frames' times: paced, the window would take 60 s.
    const double dLastMs = std::chrono::duration<double, std::milli>(unpaced.back().wallOffset).count();
    EXPECT_LT(dLastMs, 30000.0) << "milliseconds from Run to the last of 60 s of frames";
}

TEST_F(DshowRun, WaitForCompletionTimesOutUntilTheStreamEnds) {
    SGrabberGraph graph;
    ASSERT_NO_FATAL_FAILURE(graph.Build("dshow_av.mp4", 1));
    long nCode = 99;
    EXPECT_EQ(VFW_E_WRONG_STATE, graph.pEvent->WaitForCompletion(0, &nCode)) << "not running";
    ASSERT_NO_FATAL_FAILURE(SetWindow(graph, 0, kSecond / 2));
    // The stream's clock starts inside Run.
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(S_OK, graph.pControl->Run());
    EXPECT_EQ(E_ABORT, graph.pEvent->WaitForCompletion(20, &nCode));
    EXPECT_EQ(0, nCode);
    EXPECT_GE(Clock::now() - start, 20ms);
    EXPECT_EQ(S_OK, graph.pEvent->WaitForCompletion(INFINITE, &nCode));
    EXPECT_EQ(EC_COMPLETE, nCode);
    EXPECT_GE(Clock::now() - start, 440ms) << "the last frame is due at 0.48 s";
    EXPECT_EQ(S_OK, graph.pEvent->WaitForCompletion(0, &nCode)) << "completion stays until Stop";
    EXPECT_EQ(S_OK, graph.pControl->Stop());
    EXPECT_EQ(VFW_E_WRONG_STATE, graph.pEvent->WaitForCompletion(0, &nCode));
}

TEST_F(DshowRun, NoCallbackRunsAfterStopReturns) {
    // Each callback takes 30 ms, so Stop is likely to come while one is in progress.
    CRecordingCallback callback(0, 30ms);
    SGrabberGraph graph;
    ASSERT_NO_FATAL_FAILURE(graph.Build("dshow_av.mp4", 1));
    ASSERT_NO_FATAL_FAILURE(graph.RunWithoutClock());
    ASSERT_EQ(S_OK, graph.pGrabber->SetCallback(&callback, 1));
    ASSERT_EQ(S_OK, graph.pControl->Run());
    while (callback.FrameCount() < 3) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(S_OK, graph.pControl->Stop());
    EXPECT_FALSE(callback.Inside());
    const size_t nAtStop = callback.FrameCount();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(nAtStop, callback.FrameCount());
    EXPECT_LT(nAtStop, 100u);
}

// Stops the graph from inside its third callback.
class CStoppingCallback final : public ISampleGrabberCB {
public:
    explicit CStoppingCallback(IMediaControl* pControl) : m_pControl(pControl) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override {
        if (++m_nFrames == 3) {
            m_hrStop = m_pControl->Stop();
        }
        return S_OK;
    }
    IMediaControl* const m_pControl;
    std::atomic<int> m_nFrames{0};
    std::atomic<HRESULT> m_hrStop{S_OK};
};

TEST_F(DshowRun, StopFromInsideACallbackEndsTheStreamWithoutWaitingForItself) {
    SGrabberGraph graph;
    ASSERT_NO_FATAL_FAILURE(graph.Build("dshow_av.mp4", 1));
    CStoppingCallback callback(graph.pControl.Get());
    ASSERT_NO_FATAL_FAILURE(graph.RunWithoutClock());
    ASSERT_EQ(S_OK, graph.pGrabber->SetCallback(&callback, 1));
    ASSERT_EQ(S_OK, graph.pControl->Run());
    EXPECT_EQ(EC_USERABORT, graph.WaitDone());
    EXPECT_EQ(VFW_E_WRONG_STATE, callback.m_hrStop.load());
    EXPECT_EQ(S_OK, graph.pControl->Stop());
    EXPECT_EQ(3, callback.m_nFrames.load());
    ASSERT_EQ(S_OK, graph.pGrabber->SetCallback(nullptr, 1));
}

TEST_F(DshowRun, DecodeErrorEndsTheStreamWithAnErrorEvent) {
    CRecordingCallback callback;
    SGrabberGraph graph;
    ASSERT_NO_FATAL_FAILURE(graph.Build("dshow_av.mp4", 1));
    ASSERT_NO_FATAL_FAILURE(graph.RunWithoutClock());
    dshow::SInjectedFault fault;
    fault.eOperation = dshow::EComOperation::Decode;
    fault.nSkip = 10;
    dshow::InjectFault(fault);
    EXPECT_EQ(EC_ERRORABORT, graph.PlayToEnd(&callback));
    EXPECT_GT(callback.FrameCount(), 0u);
    EXPECT_LE(callback.FrameCount(), 10u);
}

// What becomes of a recording's file once the source has opened it.
enum class EFileFate { Removed, ReplacedByRename };

class DshowRunLostFile : public ComTest, public testing::WithParamInterface<EFileFate> {};

// A recording cut between key frames, in a container that cannot seek to its first packet, whose
// file is gone or another's once the source opened it: the stream cannot get back to the start
// of the file it opened, so it ends with an error and delivers nothing rather than frames from
// wherever the demuxer stands or from the other file.
TEST_P(DshowRunLostFile, SourceThatCannotGetBackToTheStartEndsTheStreamWithAnErrorEvent) {
    const std::string name = "tmp_lost_" + std::to_string(getpid()) + ".mp4";
    const std::filesystem::path copy = std::filesystem::path(KORLAN_FIXTURE_DIR) / name;
    std::filesystem::copy_file(std::filesystem::path(KORLAN_FIXTURE_DIR) / "odd_cut_at_2s.mp4", copy,
                               std::filesystem::copy_options::overwrite_existing);
    CRecordingCallback callback; // outlives the graph, which holds it
    SGrabberGraph graph;
    graph.Build(name.c_str(), 0);
    if (GetParam() == EFileFate::Removed) {
        std::filesystem::remove(copy);
    } else {
        std::filesystem::path other = copy;
        other += ".other";
        std::filesystem::copy_file(std::filesystem::path(KORLAN_FIXTURE_DIR) / "odd_replacement.mp4", other,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(other, copy);
    }
    ASSERT_FALSE(HasFatalFailure());
    // From 1 s the seek lands on the key frame at 3 s, too late: the window is read from the start.
    ASSERT_NO_FATAL_FAILURE(SetWindow(graph, 1 * kSecond, 4 * kSecond));
    ASSERT_NO_FATAL_FAILURE(graph.RunWithoutClock());
    EXPECT_EQ(EC_ERRORABORT, graph.PlayToEnd(&callback));
    EXPECT_EQ(0u, callback.FrameCount());
    std::filesystem::remove(copy);
}

INSTANTIATE_TEST_SUITE_P(Files, DshowRunLostFile, testing::Values(EFileFate::Removed, EFileFate::ReplacedByRename),
                         [](const testing::TestParamInfo<EFileFate>& info) {
                             return std::string(info.param == EFileFate::Removed ? "Removed" : "ReplacedByRename");
                         });

TEST_F(DshowRun, SeekingReportsTheDurationAndRefusesWhatItCannotDo) {
    SGrabberGraph graph;
    ASSERT_NO_FATAL_FAILURE(graph.Build("dshow_av.mp4", 1));
    LONGLONG llDuration = 0;
    ASSERT_EQ(S_OK, graph.pSeeking->GetDuration(&llDuration));
    EXPECT_NEAR(4.0 * kSecond, static_cast<double>(llDuration), 0.05 * kSecond);
    constexpr GUID kFrameFormat = {0x7B785570, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};
    EXPECT_EQ(E_NOTIMPL, graph.pSeeking->SetTimeFormat(&kFrameFormat));
    LONGLONG llStart = -1;
    LONGLONG llStop = kSecond;
    EXPECT_EQ(E_INVALIDARG, graph.pSeeking->SetPositions(&llStart, AM_SEEKING_AbsolutePositioning, &llStop,
                                                         AM_SEEKING_AbsolutePositioning));
    llStart = 0;
    ASSERT_EQ(S_OK, graph.pControl->Run());
    EXPECT_EQ(VFW_E_NOT_STOPPED, graph.pSeeking->SetPositions(&llStart, AM_SEEKING_AbsolutePositioning, &llStop,
                                                              AM_SEEKING_AbsolutePositioning));
    graph.pControl->Stop();
}

TEST_F(DshowRun, ReleasingTheGraphReleasesTheCallbackAndEveryObject) {
    CRecordingCallback callback;
    {
        SGrabberGraph graph;
        ASSERT_NO_FATAL_FAILURE(graph.Build("dshow_av.mp4", 1));
        ASSERT_EQ(S_OK, graph.pGrabber->SetCallback(&callback, 1));
        EXPECT_EQ(2u, callback.Refs());
        ASSERT_EQ(S_OK, graph.pControl->Run()); // released while running: the graph stops itself
        std::this_thread::sleep_for(50ms);
        // Dropping every interface but the grabber's frees the graph and the other filters.
        graph.pSeeking.Reset();
        graph.pEvent.Reset();
        graph.pControl.Reset();
        graph.pNull.Reset();
        graph.pSource.Reset();
        EXPECT_EQ(0u, graph.pGraph.Detach()->Release());
        AM_MEDIA_TYPE mt = {};
        EXPECT_EQ(VFW_E_NOT_CONNECTED, graph.pGrabber->GetConnectedMediaType(&mt));
        EXPECT_EQ(2u, callback.Refs()) << "the grabber still holds its callback";
        graph.pGrabberFilter.Reset();
        EXPECT_EQ(0u, graph.pGrabber.Detach()->Release());
    }
    EXPECT_EQ(1u, callback.Refs());
}

} // namespace
} // namespace korlan::test
