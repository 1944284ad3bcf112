// SignVideoCalc through DirectShow (our stand-in here, the system's on Windows): the step
// log of whole runs, the arguments, COM, the flags and exceptions.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "directshow_test_support.h"
#include "support/scratch_dir.h"

namespace korlan::test {
namespace {

using ::testing::Each;
using ::testing::Lt;

// --- complete runs -------------------------------------------------------------------------

class DirectShowCompleteRun : public DirectShowCalc, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DirectShowCompleteRun, LogsEveryStepAndStoresTheSignatureAndThumbnail) {
    const int32_t bFast = GetParam();
    test::SScratchDir dir;
    const std::string thumbnail = dir.Path("thumbnail.jpg");
    const WideString path = DirectShowFixture(kAudioVideo);
    CRecord record(0, 1);
    GiveOldBlob(&record.video);
    SDirectShowOptions options;
    options.bFast = bFast;
    options.pszThumbnailPath = thumbnail.c_str();

    ASSERT_EQ(1, RunDirectShow(path, &record.video, &m_Report, options));
    EXPECT_EQ(CompleteRunLog(path, bFast != 0), m_Report.lines);
    ASSERT_EQ(1540, record.video.cbData);
    EXPECT_EQ(std::vector<int32_t>{25}, record.Counts());
    EXPECT_EQ(162, record.video.nWidth);
    EXPECT_EQ(120, record.video.nHeight);
    EXPECT_EQ(4, record.video.nDuration);
    ASSERT_FALSE(m_Report.progress.empty());
    EXPECT_TRUE(std::is_sorted(m_Report.progress.begin(), m_Report.progress.end()));
    EXPECT_GT(m_Report.progress.front(), 0.0);
    EXPECT_LT(m_Report.progress.back(), 1.0);
    const SDecodedJpeg jpeg(thumbnail);
    EXPECT_EQ(100, jpeg.nWidth);
    EXPECT_EQ(75, jpeg.nHeight);
}

INSTANTIATE_TEST_SUITE_P(Clock, DirectShowCompleteRun, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return info.param != 0 ? "Fast" : "RealTime";
                         });

// --- arguments and COM ---------------------------------------------------------------------

TEST_F(DirectShowCalc, NullPathReturnsAtOnceKeepingTheOldBlob) {
    CRecord record(0, 1);
    GiveOldBlob(&record.video);
    const uint8_t* pOld = record.video.pbData;
    t_pReport = &m_Report;
    EXPECT_EQ(0, SignVideoCalc(nullptr, &record.video, nullptr, nullptr, 1, nullptr, nullptr, nullptr, CollectLogLine));
    t_pReport = nullptr;
    EXPECT_TRUE(m_Report.lines.empty());
    EXPECT_EQ(pOld, record.video.pbData);
    EXPECT_EQ(1540, record.video.cbData);
}

TEST_F(DirectShowCalc, NullRecordOrCancelFlagFailsAfterTheOpeningLines) {
    const WideString path = DirectShowFixture(kVideoOnly);
    EXPECT_EQ(0, RunDirectShow(path, nullptr, &m_Report));
    const WideString openLine = KORLAN_WIDE("SignVideoCalc: open ") + path + KORLAN_WIDE("\n");
    EXPECT_EQ(LogThrough(CompleteRunLog(path, true), openLine.c_str()), m_Report.lines);

    SCalcReport report;
    CRecord record(0, 1);
    GiveOldBlob(&record.video);
    SDirectShowOptions options;
    options.bNoCancelFlag = true;
    EXPECT_EQ(0, RunDirectShow(path, &record.video, &report, options));
    EXPECT_EQ(m_Report.lines, report.lines);
    EXPECT_EQ(1540, record.video.cbData) << "refused before the record is touched";
}

// No thread of the process has COM: on Windows a thread without it of its own still reaches
// the process's multithreaded apartment once any thread has joined that.
TEST(DirectShowWithoutCom, TheGraphCannotBeMade) {
    const WideString path = DirectShowFixture(kVideoOnly);
    CRecord record(0, 1);
    GiveOldBlob(&record.video);
    SCalcReport report;
    EXPECT_EQ(0, RunDirectShow(path, &record.video, &report));
    std::vector<WideString> expected =
        LogThrough(CompleteRunLog(path, true), KORLAN_WIDE("SignVideoCalc: CoCreateInstance(CLSID_FilterGraph)\n"));
    expected.push_back(KORLAN_WIDE("SignVideoCalc: CoCreateInstance(CLSID_FilterGraph) failed\n"));
    EXPECT_EQ(expected, report.lines);
    EXPECT_EQ(nullptr, record.video.pbData);
    EXPECT_EQ(0, record.video.cbData);
}

// Progress is reported for the frames inside the window: in a real-time run the last fraction
// tells how far the graph played before it was stopped.
TEST_F(DirectShowCalc, CancelFlagSetBeforeTheRunEndsItWithoutASignature) {
    const WideString path = DirectShowFixture(kVideoOnly);
    CRecord record(0, 3);
    GiveOldBlob(&record.video);
    const int32_t bCancel = 1;
    SDirectShowOptions options;
    options.pbCancel = &bCancel;
    options.bFast = 0;
    EXPECT_EQ(1, RunDirectShow(path, &record.video, &m_Report, options));
    EXPECT_EQ(CompleteRunLog(path, false), m_Report.lines);
    EXPECT_EQ(nullptr, record.video.pbData);
    EXPECT_EQ(0, record.video.cbData);
    // Stopped right after Run: a wait entered in spite of the flag plays on to the frame at
    // 2.9 s (0.97); the bound leaves 1.5 s for the scheduler.
    EXPECT_THAT(m_Report.progress, Each(Lt(0.5)));
}

// Stops a real-time run from its first progress report, on the streaming thread, with the
// given action; notes every report and those that come after SignVideoCalc returned.
struct SStopOnFirstProgress {
    explicit SStopOnFirstProgress(void (*pfn)(SStopOnFirstProgress&)) : pfnStop(pfn) {}
    void (*const pfnStop)(SStopOnFirstProgress&);
    int32_t bCancel = 0;
    std::atomic<bool> bReturned{false};
    std::atomic<int> nLate{0};
    std::mutex mutex;
    std::vector<double> fractions;
};

void KORLAN_CALL StopOnFirstProgress(void* pUser, double dFraction) {
    auto& run = *static_cast<SStopOnFirstProgress*>(pUser);
    if (run.bReturned) {
        ++run.nLate;
    }
    bool bFirst = false;
    {
        std::lock_guard<std::mutex> lock(run.mutex);
        run.fractions.push_back(dFraction);
        bFirst = run.fractions.size() == 1;
    }
    if (bFirst) {
        run.pfnStop(run);
    }
}

int32_t RunStoppedOnFirstProgress(CRecord& record, int32_t bFast, const char* pszThumbnail, SStopOnFirstProgress& run) {
    const WideString path = DirectShowFixture("ds_12_9_seconds.mkv"); // 10 frames a second
    const int32_t nResult = SignVideoCalc(path.c_str(), &record.video, pszThumbnail, nullptr, bFast, &run.bCancel,
                                          StopOnFirstProgress, &run, nullptr);
    run.bReturned = true;
    return nResult;
}

struct SStopCase {
    const char* pszName;
    void (*pfnStop)(SStopOnFirstProgress&);
    int32_t nResult;
};

class DirectShowStopDuringTheWait : public DirectShowCalc, public ::testing::WithParamInterface<SStopCase> {};

TEST_P(DirectShowStopDuringTheWait, EndsTheRunWithoutASignature) {
    CRecord record(0, 12);
    GiveOldBlob(&record.video);
    SStopOnFirstProgress run{GetParam().pfnStop};
    EXPECT_EQ(GetParam().nResult, RunStoppedOnFirstProgress(record, 0, nullptr, run));
    EXPECT_EQ(nullptr, record.video.pbData);
    EXPECT_EQ(0, record.video.cbData);
    // The first report is the frame at 0.1 s; a wait that missed the flag plays on to 11.9 s
    // (0.99). The bound leaves 5.9 s of playing for the wait step, Stop and the scheduler.
    std::lock_guard<std::mutex> lock(run.mutex);
    ASSERT_FALSE(run.fractions.empty());
    EXPECT_THAT(run.fractions, Each(Lt(0.5)));
    EXPECT_EQ(0, run.nLate) << "progress reported after SignVideoCalc returned";
}

INSTANTIATE_TEST_SUITE_P(
    Flags, DirectShowStopDuringTheWait,
    ::testing::Values(SStopCase{"Disabled", [](SStopOnFirstProgress&) { SignVideoDisable(); }, 0},
                      SStopCase{"Cancelled",
                                [](SStopOnFirstProgress& run) { __atomic_store_n(&run.bCancel, 1, __ATOMIC_RELAXED); },
                                1}),
    [](const ::testing::TestParamInfo<SStopCase>& info) { return std::string(info.param.pszName); });

// With a window of one second the thumbnail comes from the first frame later than 0 s, which is
// also the first one reported inside the window: the cancel follows the thumbnail.
TEST_F(DirectShowCalc, CancelledRunWritesTheThumbnailItMade) {
    SScratchDir dir;
    const std::string thumbnail = dir.Path("thumbnail.jpg");
    CRecord record(0, 1);
    GiveOldBlob(&record.video);
    SStopOnFirstProgress run{[](SStopOnFirstProgress& r) { __atomic_store_n(&r.bCancel, 1, __ATOMIC_RELAXED); }};
    EXPECT_EQ(1, RunStoppedOnFirstProgress(record, 1, thumbnail.c_str(), run));
    EXPECT_EQ(nullptr, record.video.pbData);
    EXPECT_EQ(0, record.video.cbData);
    const SDecodedJpeg jpeg(thumbnail);
    EXPECT_EQ(100, jpeg.nWidth);
    EXPECT_EQ(75, jpeg.nHeight);
}

// --- exceptions ----------------------------------------------------------------------------

// The log callback throws on the line named here (on every line when it is empty).
WideString g_ThrowOn;
std::vector<WideString> g_Logged;

void KORLAN_CALL ThrowingLog(const KorlanChar16* pwszLine) {
    g_Logged.emplace_back(pwszLine);
    if (g_ThrowOn.empty() || g_ThrowOn == pwszLine) {
        throw std::runtime_error("caller's log callback");
    }
}

class DirectShowException : public DirectShowCalc, public ::testing::WithParamInterface<const KorlanChar16*> {};

TEST_P(DirectShowException, IsCaughtWithEverythingStoppedAndReleased) {
    g_ThrowOn = GetParam();
    g_Logged.clear();
    const WideString path = DirectShowFixture(kAudioVideo);
    test::SScratchDir dir;
    const std::string thumbnail = dir.Path("thumbnail.jpg");
    CRecord record(0, 1);
    GiveOldBlob(&record.video);
    const int32_t bCancel = 0;
    const int nOpenFiles = OpenHandleCount();
    // Real time: a graph left running would still be delivering frames to a destroyed adapter.
    EXPECT_EQ(0, SignVideoCalc(path.c_str(), &record.video, thumbnail.c_str(), nullptr, 0, &bCancel, nullptr, nullptr,
                               ThrowingLog));
    ASSERT_FALSE(g_Logged.empty());
    EXPECT_EQ(KORLAN_WIDE("SignVideoCalc: EXCEPTION\n"), g_Logged.back());
    if (!g_ThrowOn.empty()) {
        EXPECT_EQ(g_ThrowOn, g_Logged[g_Logged.size() - 2]);
    }
    EXPECT_EQ(nOpenFiles, OpenHandleCount());
    // The very first line comes before the record is touched.
    EXPECT_EQ(g_ThrowOn.empty() ? 1540 : 0, record.video.cbData);
    EXPECT_EQ(g_ThrowOn.empty(), record.video.pbData != nullptr);
}

std::string ThrowingLineName(const ::testing::TestParamInfo<const KorlanChar16*>& info) {
    static const char* const kNames[] = {"EveryLine", "BeforeTheAdapter", "AdapterAlive", "GraphRunning", "BeforeStop"};
    return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Lines, DirectShowException,
                         ::testing::Values(KORLAN_WIDE(""),
                                           KORLAN_WIDE("SignVideoCalc: ConnectFilters(m_pGraph, m_pGrabberFilter, "
                                                       "m_pNullRenderer)\n"),
                                           KORLAN_WIDE("SignVideoCalc: SetCallback(&m_VideoProcessAdapter)\n"),
                                           KORLAN_WIDE("SignVideoCalc: Waiting\n"),
                                           KORLAN_WIDE("SignVideoCalc: Stop()\n")),
                         ThrowingLineName);

} // namespace
} // namespace korlan::test
