// SignVideoCalc through the DirectShow layer: the step log, every failure exit, the flags.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "directshow_test_support.h"
#include "platform/dshow_fault_injection.h"
#include "support/scratch_dir.h"

namespace korlan::test {
namespace {

using dshow::EComOperation;
using dshow::EFaultKind;
using dshow::SInjectedFault;
using Clock = std::chrono::steady_clock;

constexpr HRESULT kInjected = static_cast<HRESULT>(0x80041234u);

// dshow_av.mp4: audio on the first pin, 162 x 120 video on the second, 4 s at 25 fps.
// dshow_video.mkv: one 96 x 64 video stream, 3 s at 10 fps.
const char* const kAudioVideo = "dshow_av.mp4";
const char* const kVideoOnly = "dshow_video.mkv";

// The log of a complete run, written out as the caller sees it.
std::vector<std::u16string> CompleteRunLog(const std::u16string& path, bool bFast) {
    std::vector<std::u16string> lines = {
        u"SignVideoCalc: MultiByteToWideChar()\n",
        u"SignVideoCalc: open " + path + u"\n",
        u"SignVideoCalc: CoCreateInstance(CLSID_FilterGraph)\n",
        u"SignVideoCalc: CoCreateInstance(CLSID_SampleGrabber)\n",
        u"SignVideoCalc: QueryInterface(IID_ISampleGrabber)\n",
        u"SignVideoCalc: AddFilter(m_pGrabberFilter)\n",
        u"SignVideoCalc: ZeroMemory()\n",
        u"SignVideoCalc: SetMediaType()\n",
        u"SignVideoCalc: AddSourceFilter()\n",
        u"SignVideoCalc: ConnectFilters(m_pGraph, m_pSrcFilter, m_pGrabberFilter)\n",
        u"SignVideoCalc: CoCreateInstance(CLSID_NullRenderer)\n",
        u"SignVideoCalc: AddFilter(m_pNullRenderer)\n",
        u"SignVideoCalc: ConnectFilters(m_pGraph, m_pGrabberFilter, m_pNullRenderer)\n",
        u"SignVideoCalc: SetBufferSamples(FALSE)\n",
        u"SignVideoCalc: SVideoProcessAdapter m_VideoProcessAdapter(pVideo)\n",
        u"SignVideoCalc: SetCallback(&m_VideoProcessAdapter)\n",
        u"SignVideoCalc: QueryInterface(IID_IMediaControl)\n",
        u"SignVideoCalc: QueryInterface(IID_IMediaEventEx)\n",
    };
    if (bFast) {
        lines.insert(lines.end(), {u"SignVideoCalc: QueryInterface(IID_IMediaFilter)\n",
                                   u"SignVideoCalc: SetSyncSource(NULL)\n",
                                   u"SignVideoCalc: SAFE_RELEASE(pMediaFilter)\n"});
    }
    lines.insert(lines.end(),
                 {u"SignVideoCalc: ZeroMemory()\n", u"SignVideoCalc: GetConnectedMediaType()\n",
                  u"SignVideoCalc: reinterpret_cast<VIDEOINFOHEADER*>\n",
                  u"SignVideoCalc: memcpy(&m_Bih, &pVih->bmiHeader, sizeof(m_Bih))\n",
                  u"SignVideoCalc: mt.cbFormat!=0\n",
                  u"SignVideoCalc: m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking))\n",
                  u"SignVideoCalc: m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME)\n",
                  u"SignVideoCalc: m_pSeeking->GetDuration(&duration)\n", u"SignVideoCalc: Run()\n",
                  u"SignVideoCalc: Waiting\n", u"SignVideoCalc: Stop()\n",
                  u"SignVideoCalc: SAFE_RELEAASE(m_pSeeking)\n"});
    return lines;
}

// The lines of a complete run up to and including the first line equal to pszLast.
std::vector<std::u16string> LogThrough(const std::vector<std::u16string>& lines, const char16_t* pszLast) {
    const auto it = std::find(lines.begin(), lines.end(), pszLast);
    EXPECT_NE(it, lines.end()) << "no such line in a complete run";
    return std::vector<std::u16string>(lines.begin(), it == lines.end() ? it : it + 1);
}

class DirectShowCalc : public ComTest {
protected:
    void TearDown() override {
        SignVideoEnable();
        ComTest::TearDown();
    }
    SCalcReport m_Report;
};

// --- complete runs -------------------------------------------------------------------------

class DirectShowCompleteRun : public DirectShowCalc, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DirectShowCompleteRun, LogsEveryStepAndStoresTheSignatureAndThumbnail) {
    const int32_t bFast = GetParam();
    test::SScratchDir dir;
    const std::string thumbnail = dir.Path("thumbnail.jpg");
    const std::u16string path = DirectShowFixture(kAudioVideo);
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
    const std::u16string path = DirectShowFixture(kVideoOnly);
    const auto opening = Lines({u"SignVideoCalc: MultiByteToWideChar()\n"});
    EXPECT_EQ(0, RunDirectShow(path, nullptr, &m_Report));
    EXPECT_EQ(LogThrough(CompleteRunLog(path, true), (u"SignVideoCalc: open " + path + u"\n").c_str()),
              m_Report.lines);

    SCalcReport report;
    CRecord record(0, 1);
    GiveOldBlob(&record.video);
    SDirectShowOptions options;
    options.bNoCancelFlag = true;
    EXPECT_EQ(0, RunDirectShow(path, &record.video, &report, options));
    EXPECT_EQ(m_Report.lines, report.lines);
    EXPECT_EQ(1540, record.video.cbData) << "refused before the record is touched";
}

TEST_F(DirectShowCalc, WithoutComOnTheThreadTheGraphCannotBeMade) {
    const std::u16string path = DirectShowFixture(kVideoOnly);
    CRecord record(0, 1);
    GiveOldBlob(&record.video);
    int32_t nResult = -1;
    std::thread([&] { nResult = RunDirectShow(path, &record.video, &m_Report); }).join();
    EXPECT_EQ(0, nResult);
    std::vector<std::u16string> expected =
        LogThrough(CompleteRunLog(path, true), u"SignVideoCalc: CoCreateInstance(CLSID_FilterGraph)\n");
    expected.push_back(u"SignVideoCalc: CoCreateInstance(CLSID_FilterGraph) failed\n");
    EXPECT_EQ(expected, m_Report.lines);
    EXPECT_EQ(nullptr, record.video.pbData);
    EXPECT_EQ(0, record.video.cbData);
}

// --- failure exits -------------------------------------------------------------------------

struct SFailureCase {
    const char* pszName;
    SInjectedFault fault;
    const char16_t* pszStepLine; // the failing step's own line
    std::vector<const char16_t*> failureLines;
};

void PrintTo(const SFailureCase& c, std::ostream* pOs) { *pOs << c.pszName; }

SInjectedFault Fault(EComOperation eOperation, EFaultKind eKind = EFaultKind::ReturnCode, const GUID& guid = GUID_NULL,
                     int nSkip = 0) {
    SInjectedFault fault;
    fault.eOperation = eOperation;
    fault.eKind = eKind;
    fault.guid = guid;
    fault.nSkip = nSkip;
    fault.hr = eKind == EFaultKind::ReturnCode ? kInjected : S_OK;
    return fault;
}

SInjectedFault NullFrom(EComOperation eOperation, const GUID& guid = GUID_NULL) {
    return Fault(eOperation, EFaultKind::NullInterface, guid);
}

class DirectShowFailure : public DirectShowCalc, public ::testing::WithParamInterface<SFailureCase> {};

TEST_P(DirectShowFailure, LogsTheFailureReleasesEverythingAndStoresNothing) {
    const SFailureCase& c = GetParam();
    const std::u16string path = DirectShowFixture(kVideoOnly);
    test::SScratchDir dir;
    const std::string thumbnail = dir.Path("thumbnail.jpg");
    CRecord record(0, 3);
    GiveOldBlob(&record.video);
    SDirectShowOptions options;
    options.pszThumbnailPath = thumbnail.c_str();
    const int nOpenFiles = OpenFileCount();

    dshow::InjectFault(c.fault);
    EXPECT_EQ(0, RunDirectShow(path, &record.video, &m_Report, options));

    std::vector<std::u16string> expected = LogThrough(CompleteRunLog(path, true), c.pszStepLine);
    expected.insert(expected.end(), c.failureLines.begin(), c.failureLines.end());
    EXPECT_EQ(expected, m_Report.lines);
    EXPECT_EQ(nullptr, record.video.pbData);
    EXPECT_EQ(0, record.video.cbData);
    EXPECT_EQ(nOpenFiles, OpenFileCount()) << "the graph and its source filter were released";
    // Only a graph that ran has made the thumbnail, and the adapter still writes it.
    const bool bRan = c.fault.eOperation == EComOperation::SetDefaultSyncSource;
    EXPECT_EQ(bRan, std::filesystem::exists(thumbnail));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DirectShowFailure,
    ::testing::Values(
        SFailureCase{"FilterGraphFails", Fault(EComOperation::CoCreateInstance, EFaultKind::ReturnCode, CLSID_FilterGraph),
                     u"SignVideoCalc: CoCreateInstance(CLSID_FilterGraph)\n",
                     {u"SignVideoCalc: CoCreateInstance(CLSID_FilterGraph) failed\n"}},
        SFailureCase{"FilterGraphNull", NullFrom(EComOperation::CoCreateInstance, CLSID_FilterGraph),
                     u"SignVideoCalc: CoCreateInstance(CLSID_FilterGraph)\n", {u"SignVideoCalc: m_pGraph==NULL\n"}},
        SFailureCase{"GrabberFails", Fault(EComOperation::CoCreateInstance, EFaultKind::ReturnCode, CLSID_SampleGrabber),
                     u"SignVideoCalc: CoCreateInstance(CLSID_SampleGrabber)\n",
                     {u"SignVideoCalc: CoCreateInstance(CLSID_SampleGrabber) failed\n"}},
        SFailureCase{"GrabberNull", NullFrom(EComOperation::CoCreateInstance, CLSID_SampleGrabber),
                     u"SignVideoCalc: CoCreateInstance(CLSID_SampleGrabber)\n",
                     {u"SignVideoCalc: m_pGrabberFilter==NULL\n"}},
        SFailureCase{"GrabberInterfaceFails",
                     Fault(EComOperation::QueryInterface, EFaultKind::ReturnCode, IID_ISampleGrabber),
                     u"SignVideoCalc: QueryInterface(IID_ISampleGrabber)\n",
                     {u"SignVideoCalc: QueryInterface(IID_ISampleGrabber) failed\n"}},
        SFailureCase{"GrabberInterfaceNull", NullFrom(EComOperation::QueryInterface, IID_ISampleGrabber),
                     u"SignVideoCalc: QueryInterface(IID_ISampleGrabber)\n", {u"SignVideoCalc: m_pGrabber==NULL\n"}},
        SFailureCase{"AddGrabberFails", Fault(EComOperation::AddFilter), u"SignVideoCalc: AddFilter(m_pGrabberFilter)\n",
                     {u"SignVideoCalc: AddFilter(m_pGrabberFilter) failed\n"}},
        SFailureCase{"SetMediaTypeFails", Fault(EComOperation::SetMediaType), u"SignVideoCalc: SetMediaType()\n",
                     {u"SignVideoCalc: SetMediaType() failed\n"}},
        SFailureCase{"SourceFails", Fault(EComOperation::AddSourceFilter), u"SignVideoCalc: AddSourceFilter()\n",
                     {u"SignVideoCalc: AddSourceFilter() failed\n"}},
        SFailureCase{"SourceNull", NullFrom(EComOperation::AddSourceFilter), u"SignVideoCalc: AddSourceFilter()\n",
                     {u"SignVideoCalc: m_pSrcFilter==NULL\n"}},
        SFailureCase{"SourceWillNotConnect", Fault(EComOperation::Connect),
                     u"SignVideoCalc: ConnectFilters(m_pGraph, m_pSrcFilter, m_pGrabberFilter)\n",
                     {u"SignVideoCalc: ConnectFilters(m_pGraph, m_pSrcFilter, m_pGrabberFilter) failed\n"}},
        SFailureCase{"NullRendererFails",
                     Fault(EComOperation::CoCreateInstance, EFaultKind::ReturnCode, CLSID_NullRenderer),
                     u"SignVideoCalc: CoCreateInstance(CLSID_NullRenderer)\n",
                     {u"SignVideoCalc: CoCreateInstance(CLSID_NullRenderer) failed\n"}},
        SFailureCase{"NullRendererNull", NullFrom(EComOperation::CoCreateInstance, CLSID_NullRenderer),
                     u"SignVideoCalc: CoCreateInstance(CLSID_NullRenderer)\n",
                     {u"SignVideoCalc: m_pNullRenderer==NULL\n"}},
        SFailureCase{"AddNullRendererFails", Fault(EComOperation::AddFilter, EFaultKind::ReturnCode, GUID_NULL, 1),
                     u"SignVideoCalc: AddFilter(m_pNullRenderer)\n",
                     {u"SignVideoCalc: AddFilter(m_pNullRenderer) failed\n"}},
        SFailureCase{"RendererWillNotConnect", Fault(EComOperation::Connect, EFaultKind::ReturnCode, GUID_NULL, 1),
                     u"SignVideoCalc: ConnectFilters(m_pGraph, m_pGrabberFilter, m_pNullRenderer)\n",
                     {u"SignVideoCalc: ConnectFilters(m_pGraph, m_pGrabberFilter, m_pNullRenderer) failed\n"}},
        SFailureCase{"SetBufferSamplesFails", Fault(EComOperation::SetBufferSamples),
                     u"SignVideoCalc: SetBufferSamples(FALSE)\n", {u"SignVideoCalc: SetBufferSamples(FALSE) failed\n"}},
        SFailureCase{"SetCallbackFails", Fault(EComOperation::SetCallback),
                     u"SignVideoCalc: SetCallback(&m_VideoProcessAdapter)\n",
                     {u"SignVideoCalc: SetCallback(&m_VideoProcessAdapter) failed\n"}},
        SFailureCase{"ControlFails", Fault(EComOperation::QueryInterface, EFaultKind::ReturnCode, IID_IMediaControl),
                     u"SignVideoCalc: QueryInterface(IID_IMediaControl)\n",
                     {u"SignVideoCalc: QueryInterface(IID_IMediaControl) failed\n"}},
        SFailureCase{"ControlNull", NullFrom(EComOperation::QueryInterface, IID_IMediaControl),
                     u"SignVideoCalc: QueryInterface(IID_IMediaControl)\n", {u"SignVideoCalc: m_pControl==NULL\n"}},
        SFailureCase{"EventFails", Fault(EComOperation::QueryInterface, EFaultKind::ReturnCode, IID_IMediaEventEx),
                     u"SignVideoCalc: QueryInterface(IID_IMediaEventEx)\n",
                     {u"SignVideoCalc: QueryInterface(IID_IMediaEventEx) failed\n"}},
        SFailureCase{"EventNull", NullFrom(EComOperation::QueryInterface, IID_IMediaEventEx),
                     u"SignVideoCalc: QueryInterface(IID_IMediaEventEx)\n", {u"SignVideoCalc: m_pEvent==NULL\n"}},
        SFailureCase{"MediaFilterFails", Fault(EComOperation::QueryInterface, EFaultKind::ReturnCode, IID_IMediaFilter),
                     u"SignVideoCalc: QueryInterface(IID_IMediaFilter)\n",
                     {u"SignVideoCalc: QueryInterface(IID_IMediaFilter) failed\n"}},
        SFailureCase{"MediaFilterNull", NullFrom(EComOperation::QueryInterface, IID_IMediaFilter),
                     u"SignVideoCalc: QueryInterface(IID_IMediaFilter)\n", {u"SignVideoCalc: pMediaFilter==NULL\n"}},
        SFailureCase{"SetSyncSourceFails", Fault(EComOperation::SetSyncSource), u"SignVideoCalc: SetSyncSource(NULL)\n",
                     {u"SignVideoCalc: SetSyncSource(NULL) failed\n"}},
        SFailureCase{"ConnectedTypeFails", Fault(EComOperation::GetConnectedMediaType),
                     u"SignVideoCalc: GetConnectedMediaType()\n", {u"SignVideoCalc: GetConnectedMediaType() failed\n"}},
        SFailureCase{"ConnectedTypeNotVideoInfo",
                     Fault(EComOperation::GetConnectedMediaType, EFaultKind::WrongFormatType),
                     u"SignVideoCalc: GetConnectedMediaType()\n",
                     {u"SignVideoCalc: mt.formattype!=FORMAT_VideoInfo\n", u"SignVideoCalc: mt.cbFormat!=0\n"}},
        SFailureCase{"ConnectedTypeBlockTooShort",
                     Fault(EComOperation::GetConnectedMediaType, EFaultKind::ShortFormatBlock),
                     u"SignVideoCalc: GetConnectedMediaType()\n",
                     {u"SignVideoCalc: mt.formattype!=FORMAT_VideoInfo\n", u"SignVideoCalc: mt.cbFormat!=0\n"}},
        SFailureCase{"SeekingFails", Fault(EComOperation::QueryInterface, EFaultKind::ReturnCode, IID_IMediaSeeking),
                     u"SignVideoCalc: m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking))\n",
                     {u"SignVideoCalc: m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking)) failed\n"}},
        SFailureCase{"SeekingNull", NullFrom(EComOperation::QueryInterface, IID_IMediaSeeking),
                     u"SignVideoCalc: m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking))\n",
                     {u"SignVideoCalc: m_pSeeking is NULL\n"}},
        SFailureCase{"RunFails", Fault(EComOperation::Run), u"SignVideoCalc: Run()\n", {u"SignVideoCalc: Run() failed\n"}},
        SFailureCase{"DefaultClockFails", Fault(EComOperation::SetDefaultSyncSource),
                     u"SignVideoCalc: SAFE_RELEAASE(m_pSeeking)\n", {u"SignVideoCalc: SetDefaultSyncSource() failed\n"}}),
    [](const ::testing::TestParamInfo<SFailureCase>& info) { return info.param.pszName; });

// --- steps that may fail without ending the call -------------------------------------------

struct SSoftFailureCase {
    const char* pszName;
    SInjectedFault fault;
    const char16_t* pszAfter;  // the complete run's line that the new line follows
    const char16_t* pszInsert; // the new line
    const char16_t* pszSkipped; // a complete run's line that is no longer logged, or NULL
    bool bDurationKept;
};

void PrintTo(const SSoftFailureCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class DirectShowSoftFailure : public DirectShowCalc, public ::testing::WithParamInterface<SSoftFailureCase> {};

TEST_P(DirectShowSoftFailure, IsLoggedAndTheSignatureStillStored) {
    const SSoftFailureCase& c = GetParam();
    const std::u16string path = DirectShowFixture(kVideoOnly);
    CRecord record(0, 3);
    record.video.nDuration = 77;
    dshow::InjectFault(c.fault);
    EXPECT_EQ(1, RunDirectShow(path, &record.video, &m_Report));

    std::vector<std::u16string> expected = CompleteRunLog(path, true);
    expected.insert(std::find(expected.begin(), expected.end(), c.pszAfter) + 1, c.pszInsert);
    if (c.pszSkipped != nullptr) {
        expected.erase(std::find(expected.begin(), expected.end(), c.pszSkipped));
    }
    EXPECT_EQ(expected, m_Report.lines);
    EXPECT_EQ((std::vector<int32_t>{10, 10, 10}), record.Counts());
    EXPECT_EQ(c.bDurationKept ? 77 : 3, record.video.nDuration);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DirectShowSoftFailure,
    ::testing::Values(
        SSoftFailureCase{"TimeFormatRefused", Fault(EComOperation::SetTimeFormat),
                         u"SignVideoCalc: m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME)\n",
                         u"SignVideoCalc: m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME) failed\n",
                         u"SignVideoCalc: m_pSeeking->GetDuration(&duration)\n", true},
        SSoftFailureCase{"DurationUnknown", Fault(EComOperation::GetDuration),
                         u"SignVideoCalc: m_pSeeking->GetDuration(&duration)\n",
                         u"SignVideoCalc: m_pSeeking->GetDuration(&duration) failed\n", nullptr, true},
        SSoftFailureCase{"TypeCarriesAnObject", Fault(EComOperation::GetConnectedMediaType, EFaultKind::WithUnknown),
                         u"SignVideoCalc: mt.cbFormat!=0\n", u"SignVideoCalc: mt.pUnk!=NULL\n", nullptr, false}),
    [](const ::testing::TestParamInfo<SSoftFailureCase>& info) { return info.param.pszName; });

// --- how runs end --------------------------------------------------------------------------

TEST_F(DirectShowCalc, MissingOutputPinShowsAsNoConnectedType) {
    // The source hands out no pin, so its ConnectFilters reports GetPin's success; the
    // grabber's own output is then joined without a type (the connect injected to succeed).
    const std::u16string path = DirectShowFixture(kVideoOnly);
    CRecord record(0, 3);
    dshow::InjectFault(Fault(EComOperation::EnumPinsNext, EFaultKind::ReturnCode, GUID_NULL, 1));
    SInjectedFault connect = Fault(EComOperation::Connect);
    connect.hr = S_OK;
    dshow::InjectFault(connect);
    EXPECT_EQ(0, RunDirectShow(path, &record.video, &m_Report));
    std::vector<std::u16string> expected =
        LogThrough(CompleteRunLog(path, true), u"SignVideoCalc: GetConnectedMediaType()\n");
    expected.push_back(u"SignVideoCalc: GetConnectedMediaType() failed\n");
    EXPECT_EQ(expected, m_Report.lines);
    EXPECT_EQ(nullptr, record.video.pbData);
}

TEST_F(DirectShowCalc, CancelFlagSetBeforeTheRunEndsItWithoutASignature) {
    const std::u16string path = DirectShowFixture(kVideoOnly);
    CRecord record(0, 3);
    GiveOldBlob(&record.video);
    const int32_t bCancel = 1;
    SDirectShowOptions options;
    options.pbCancel = &bCancel;
    options.bFast = 0; // a real-time graph would run for 3 s if the wait were entered
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(1, RunDirectShow(path, &record.video, &m_Report, options));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(CompleteRunLog(path, false), m_Report.lines);
    EXPECT_EQ(nullptr, record.video.pbData);
    EXPECT_EQ(0, record.video.cbData);
}

std::atomic<bool> g_bWaiting{false};

void KORLAN_CALL NoteWaiting(const KorlanChar16* pwszLine) {
    if (std::u16string(pwszLine) == u"SignVideoCalc: Waiting\n") {
        g_bWaiting = true;
    }
}

TEST_F(DirectShowCalc, DisablingDuringTheWaitStopsTheRunWithoutASignature) {
    const std::u16string path = DirectShowFixture(kAudioVideo); // 4 s in real time
    CRecord record(0, 4);
    const int32_t bCancel = 0;
    g_bWaiting = false;
    Clock::time_point disabledAt;
    std::thread disabler([&] {
        while (!g_bWaiting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        disabledAt = Clock::now();
        SignVideoDisable();
    });
    const int32_t nResult =
        SignVideoCalc(path.c_str(), &record.video, nullptr, nullptr, 0, &bCancel, nullptr, nullptr, NoteWaiting);
    const Clock::time_point returnedAt = Clock::now();
    disabler.join();
    EXPECT_EQ(0, nResult);
    EXPECT_EQ(nullptr, record.video.pbData);
    EXPECT_EQ(0, record.video.cbData);
    // One wait step and the Stop; far from the 3.6 s the graph still had to play.
    EXPECT_LT(returnedAt - disabledAt, std::chrono::milliseconds(1000));
}

TEST_F(DirectShowCalc, GraphEndingOnADecodeErrorStillStoresWhatArrived) {
    const std::u16string path = DirectShowFixture(kVideoOnly);
    CRecord record(0, 3);
    dshow::InjectFault(Fault(EComOperation::Decode, EFaultKind::ReturnCode, GUID_NULL, 12));
    EXPECT_EQ(1, RunDirectShow(path, &record.video, &m_Report));
    EXPECT_EQ(CompleteRunLog(path, true), m_Report.lines);
    ASSERT_EQ(3 * 1540, record.video.cbData);
    const std::vector<int32_t> counts = record.Counts();
    const int32_t nFrames = counts[0] + counts[1] + counts[2];
    EXPECT_GT(nFrames, 0);
    EXPECT_LT(nFrames, 30) << "the stream ended early";
}

TEST_F(DirectShowCalc, WindowTheStateCannotHoldRunsButStoresNothing) {
    const std::u16string path = DirectShowFixture(kVideoOnly);
    CRecord record(0, 1);
    record.video.nLength = -1;
    GiveOldBlob(&record.video);
    EXPECT_EQ(0, RunDirectShow(path, &record.video, &m_Report));
    std::vector<std::u16string> expected = CompleteRunLog(path, true);
    const auto adapterLine =
        std::find(expected.begin(), expected.end(), u"SignVideoCalc: SVideoProcessAdapter m_VideoProcessAdapter(pVideo)\n");
    expected.insert(adapterLine + 1, u"SignVideoCalc:SVideoProcessAdapter::SVideoProcessAdapter(): EXCEPTION\n");
    EXPECT_EQ(expected, m_Report.lines);
    EXPECT_EQ(nullptr, record.video.pbData);
    EXPECT_EQ(0, record.video.cbData);
}

// --- exceptions ----------------------------------------------------------------------------

// The log callback throws on the line named here (on every line when it is empty).
std::u16string g_ThrowOn;
std::vector<std::u16string> g_Logged;

void KORLAN_CALL ThrowingLog(const KorlanChar16* pwszLine) {
    g_Logged.emplace_back(pwszLine);
    if (g_ThrowOn.empty() || g_ThrowOn == pwszLine) {
        throw std::runtime_error("caller's log callback");
    }
}

class DirectShowException : public DirectShowCalc, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(DirectShowException, IsCaughtWithEverythingStoppedAndReleased) {
    g_ThrowOn = GetParam();
    g_Logged.clear();
    const std::u16string path = DirectShowFixture(kAudioVideo);
    test::SScratchDir dir;
    const std::string thumbnail = dir.Path("thumbnail.jpg");
    CRecord record(0, 1);
    GiveOldBlob(&record.video);
    const int32_t bCancel = 0;
    const int nOpenFiles = OpenFileCount();
    // Real time: a graph left running would still be delivering frames to a destroyed adapter.
    EXPECT_EQ(0, SignVideoCalc(path.c_str(), &record.video, thumbnail.c_str(), nullptr, 0, &bCancel, nullptr, nullptr,
                               ThrowingLog));
    ASSERT_FALSE(g_Logged.empty());
    EXPECT_EQ(u"SignVideoCalc: EXCEPTION\n", g_Logged.back());
    if (!g_ThrowOn.empty()) {
        EXPECT_EQ(g_ThrowOn, g_Logged[g_Logged.size() - 2]);
    }
    EXPECT_EQ(nOpenFiles, OpenFileCount());
    // The very first line comes before the record is touched.
    EXPECT_EQ(g_ThrowOn.empty() ? 1540 : 0, record.video.cbData);
    EXPECT_EQ(g_ThrowOn.empty(), record.video.pbData != nullptr);
}

std::string ThrowingLineName(const ::testing::TestParamInfo<const char16_t*>& info) {
    static const char* const kNames[] = {"EveryLine", "BeforeTheAdapter", "AdapterAlive", "GraphRunning", "BeforeStop"};
    return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Lines, DirectShowException,
                         ::testing::Values(u"", u"SignVideoCalc: ConnectFilters(m_pGraph, m_pGrabberFilter, m_pNullRenderer)\n",
                                           u"SignVideoCalc: SetCallback(&m_VideoProcessAdapter)\n",
                                           u"SignVideoCalc: Waiting\n", u"SignVideoCalc: Stop()\n"),
                         ThrowingLineName);

} // namespace
} // namespace korlan::test
