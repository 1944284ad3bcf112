// SignVideoCalc's failure exits, driven by the faults that our DirectShow stand-in can inject.
#include <algorithm>

#include "directshow_test_support.h"
#include "platform/dshow_fault_injection.h"
#include "support/scratch_dir.h"

namespace korlan::test {
namespace {

using dshow::EComOperation;
using dshow::EFaultKind;
using dshow::SInjectedFault;

// The HRESULT that every ReturnCode fault built by Fault hands back; its top bit is set, so
// FAILED() is true for it and the step under test takes its failure exit.
constexpr HRESULT kInjected = static_cast<HRESULT>(0x80041234u);

// --- failure exits -------------------------------------------------------------------------

struct SFailureCase {
    const char* pszName;
    SInjectedFault fault;
    const char16_t* pszStepLine; // the failing step's own line
    // The lines logged after the step's own line, in order; most cases expect one, and the two
    // cases with a bad connected format expect two.
    std::vector<const char16_t*> failureLines;
};

// GoogleTest prints a parameter through this, so a failing case is named rather than dumped as raw
// bytes.
void PrintTo(const SFailureCase& c, std::ostream* pOs) { *pOs << c.pszName; }

// Builds one fault for dshow::InjectFault. The cases pass a class or interface id for
// CoCreateInstance and QueryInterface, and GUID_NULL elsewhere. nSkip is how many matching calls
// go through first: with 1, AddFilter fails on the null renderer, the second AddFilter, rather
// than on the grabber.
SInjectedFault Fault(EComOperation eOperation, EFaultKind eKind = EFaultKind::ReturnCode, const GUID& guid = GUID_NULL,
                     int nSkip = 0) {
    SInjectedFault fault;
    fault.eOperation = eOperation;
    fault.eKind = eKind;
    fault.guid = guid;
    fault.nSkip = nSkip;
    // Only a ReturnCode fault reports failure; other kinds return S_OK, so the call looks
    // successful and the fault lies in what it hands back: a null interface, a wrong format type,
    // a short format block or an attached object.
    fault.hr = eKind == EFaultKind::ReturnCode ? kInjected : S_OK;
    return fault;
}

// A call that succeeds but hands back a null interface; SignVideoCalc then logs the "==NULL" or
// "is NULL" line for that pointer instead of "failed".
SInjectedFault NullFrom(EComOperation eOperation, const GUID& guid = GUID_NULL) {
    return Fault(eOperation, EFaultKind::NullInterface, guid);
}

class DirectShowFailure : public DirectShowCalc, public ::testing::WithParamInterface<SFailureCase> {};

// One run per failing step: the call returns 0 and the log is the complete run's up to the failing
// step. The record is left without a blob, no file handle stays open, and the thumbnail exists
// only for the one case that got past Run.
TEST_P(DirectShowFailure, LogsTheFailureReleasesEverythingAndStoresNothing) {
    const SFailureCase& c = GetParam();
    const std::u16string path = DirectShowFixture(kVideoOnly);
    test::SScratchDir dir;
    const std::string thumbnail = dir.Path("thumbnail.jpg");
    CRecord record(0, 3);
    // An earlier blob is put in the record first, so the checks below show that a failed call
    // leaves it empty rather than untouched.
    GiveOldBlob(&record.video);
    SDirectShowOptions options;
    options.pszThumbnailPath = thumbnail.c_str();
    // Counted before the fault is injected and the graph built, so the count after the call shows
    // whether the graph and its source filter released the file.
    const int nOpenFiles = OpenHandleCount();

    // Exactly one fault per case, injected after the fixture and options are ready so that nothing
    // before RunDirectShow can trip it.
    dshow::InjectFault(c.fault);
    EXPECT_EQ(0, RunDirectShow(path, &record.video, &m_Report, options));

    // The complete run's log cut after the failing step's own line, followed by the lines that
    // step logs when it fails.
    std::vector<std::u16string> expected = LogThrough(CompleteRunLog(path, true), c.pszStepLine);
    expected.insert(expected.end(), c.failureLines.begin(), c.failureLines.end());
    EXPECT_EQ(expected, m_Report.lines);
    EXPECT_EQ(nullptr, record.video.pbData);
    EXPECT_EQ(0, record.video.cbData);
    EXPECT_EQ(nOpenFiles, OpenHandleCount()) << "the graph and its source filter were released";
    // Only a graph that ran has made the thumbnail, and the adapter still writes it.
    const bool bRan = c.fault.eOperation == EComOperation::SetDefaultSyncSource;
    EXPECT_EQ(bRan, std::filesystem::exists(thumbnail));
}

// Each case names its step's line and what follows it. The Null cases end on a pointer check, the
// format cases on two checks, and DefaultClockFails is logged through the release of m_pSeeking
// before its failure line.
INSTANTIATE_TEST_SUITE_P(
    Steps, DirectShowFailure,
    ::testing::Values(
        SFailureCase{"FilterGraphFails",
                     Fault(EComOperation::CoCreateInstance, EFaultKind::ReturnCode, CLSID_FilterGraph),
                     u"SignVideoCalc: CoCreateInstance(CLSID_FilterGraph)\n",
                     {u"SignVideoCalc: CoCreateInstance(CLSID_FilterGraph) failed\n"}},
        SFailureCase{"FilterGraphNull",
                     NullFrom(EComOperation::CoCreateInstance, CLSID_FilterGraph),
                     u"SignVideoCalc: CoCreateInstance(CLSID_FilterGraph)\n",
                     {u"SignVideoCalc: m_pGraph==NULL\n"}},
        SFailureCase{"GrabberFails",
                     Fault(EComOperation::CoCreateInstance, EFaultKind::ReturnCode, CLSID_SampleGrabber),
                     u"SignVideoCalc: CoCreateInstance(CLSID_SampleGrabber)\n",
                     {u"SignVideoCalc: CoCreateInstance(CLSID_SampleGrabber) failed\n"}},
        SFailureCase{"GrabberNull",
                     NullFrom(EComOperation::CoCreateInstance, CLSID_SampleGrabber),
                     u"SignVideoCalc: CoCreateInstance(CLSID_SampleGrabber)\n",
                     {u"SignVideoCalc: m_pGrabberFilter==NULL\n"}},
        SFailureCase{"GrabberInterfaceFails",
                     Fault(EComOperation::QueryInterface, EFaultKind::ReturnCode, IID_ISampleGrabber),
                     u"SignVideoCalc: QueryInterface(IID_ISampleGrabber)\n",
                     {u"SignVideoCalc: QueryInterface(IID_ISampleGrabber) failed\n"}},
        SFailureCase{"GrabberInterfaceNull",
                     NullFrom(EComOperation::QueryInterface, IID_ISampleGrabber),
                     u"SignVideoCalc: QueryInterface(IID_ISampleGrabber)\n",
                     {u"SignVideoCalc: m_pGrabber==NULL\n"}},
        SFailureCase{"AddGrabberFails",
                     Fault(EComOperation::AddFilter),
                     u"SignVideoCalc: AddFilter(m_pGrabberFilter)\n",
                     {u"SignVideoCalc: AddFilter(m_pGrabberFilter) failed\n"}},
        SFailureCase{"SetMediaTypeFails",
                     Fault(EComOperation::SetMediaType),
                     u"SignVideoCalc: SetMediaType()\n",
                     {u"SignVideoCalc: SetMediaType() failed\n"}},
        SFailureCase{"SourceFails",
                     Fault(EComOperation::AddSourceFilter),
                     u"SignVideoCalc: AddSourceFilter()\n",
                     {u"SignVideoCalc: AddSourceFilter() failed\n"}},
        SFailureCase{"SourceNull",
                     NullFrom(EComOperation::AddSourceFilter),
                     u"SignVideoCalc: AddSourceFilter()\n",
                     {u"SignVideoCalc: m_pSrcFilter==NULL\n"}},
        SFailureCase{"SourceWillNotConnect",
                     Fault(EComOperation::Connect),
                     u"SignVideoCalc: ConnectFilters(m_pGraph, m_pSrcFilter, m_pGrabberFilter)\n",
                     {u"SignVideoCalc: ConnectFilters(m_pGraph, m_pSrcFilter, m_pGrabberFilter) failed\n"}},
        SFailureCase{"NullRendererFails",
                     Fault(EComOperation::CoCreateInstance, EFaultKind::ReturnCode, CLSID_NullRenderer),
                     u"SignVideoCalc: CoCreateInstance(CLSID_NullRenderer)\n",
                     {u"SignVideoCalc: CoCreateInstance(CLSID_NullRenderer) failed\n"}},
        SFailureCase{"NullRendererNull",
                     NullFrom(EComOperation::CoCreateInstance, CLSID_NullRenderer),
                     u"SignVideoCalc: CoCreateInstance(CLSID_NullRenderer)\n",
                     {u"SignVideoCalc: m_pNullRenderer==NULL\n"}},
        SFailureCase{"AddNullRendererFails",
                     Fault(EComOperation::AddFilter, EFaultKind::ReturnCode, GUID_NULL, 1),
                     u"SignVideoCalc: AddFilter(m_pNullRenderer)\n",
                     {u"SignVideoCalc: AddFilter(m_pNullRenderer) failed\n"}},
        SFailureCase{"RendererWillNotConnect",
                     Fault(EComOperation::Connect, EFaultKind::ReturnCode, GUID_NULL, 1),
                     u"SignVideoCalc: ConnectFilters(m_pGraph, m_pGrabberFilter, m_pNullRenderer)\n",
                     {u"SignVideoCalc: ConnectFilters(m_pGraph, m_pGrabberFilter, m_pNullRenderer) failed\n"}},
        SFailureCase{"SetBufferSamplesFails",
                     Fault(EComOperation::SetBufferSamples),
                     u"SignVideoCalc: SetBufferSamples(FALSE)\n",
                     {u"SignVideoCalc: SetBufferSamples(FALSE) failed\n"}},
        SFailureCase{"SetCallbackFails",
                     Fault(EComOperation::SetCallback),
                     u"SignVideoCalc: SetCallback(&m_VideoProcessAdapter)\n",
                     {u"SignVideoCalc: SetCallback(&m_VideoProcessAdapter) failed\n"}},
        SFailureCase{"ControlFails",
                     Fault(EComOperation::QueryInterface, EFaultKind::ReturnCode, IID_IMediaControl),
                     u"SignVideoCalc: QueryInterface(IID_IMediaControl)\n",
                     {u"SignVideoCalc: QueryInterface(IID_IMediaControl) failed\n"}},
        SFailureCase{"ControlNull",
                     NullFrom(EComOperation::QueryInterface, IID_IMediaControl),
                     u"SignVideoCalc: QueryInterface(IID_IMediaControl)\n",
                     {u"SignVideoCalc: m_pControl==NULL\n"}},
        SFailureCase{"EventFails",
                     Fault(EComOperation::QueryInterface, EFaultKind::ReturnCode, IID_IMediaEventEx),
                     u"SignVideoCalc: QueryInterface(IID_IMediaEventEx)\n",
                     {u"SignVideoCalc: QueryInterface(IID_IMediaEventEx) failed\n"}},
        SFailureCase{"EventNull",
                     NullFrom(EComOperation::QueryInterface, IID_IMediaEventEx),
                     u"SignVideoCalc: QueryInterface(IID_IMediaEventEx)\n",
                     {u"SignVideoCalc: m_pEvent==NULL\n"}},
        SFailureCase{"MediaFilterFails",
                     Fault(EComOperation::QueryInterface, EFaultKind::ReturnCode, IID_IMediaFilter),
                     u"SignVideoCalc: QueryInterface(IID_IMediaFilter)\n",
                     {u"SignVideoCalc: QueryInterface(IID_IMediaFilter) failed\n"}},
        SFailureCase{"MediaFilterNull",
                     NullFrom(EComOperation::QueryInterface, IID_IMediaFilter),
                     u"SignVideoCalc: QueryInterface(IID_IMediaFilter)\n",
                     {u"SignVideoCalc: pMediaFilter==NULL\n"}},
        SFailureCase{"SetSyncSourceFails",
                     Fault(EComOperation::SetSyncSource),
                     u"SignVideoCalc: SetSyncSource(NULL)\n",
                     {u"SignVideoCalc: SetSyncSource(NULL) failed\n"}},
        SFailureCase{"ConnectedTypeFails",
                     Fault(EComOperation::GetConnectedMediaType),
                     u"SignVideoCalc: GetConnectedMediaType()\n",
                     {u"SignVideoCalc: GetConnectedMediaType() failed\n"}},
        SFailureCase{"ConnectedTypeNotVideoInfo",
                     Fault(EComOperation::GetConnectedMediaType, EFaultKind::WrongFormatType),
                     u"SignVideoCalc: GetConnectedMediaType()\n",
                     {u"SignVideoCalc: mt.formattype!=FORMAT_VideoInfo\n", u"SignVideoCalc: mt.cbFormat!=0\n"}},
        SFailureCase{"ConnectedTypeBlockTooShort",
                     Fault(EComOperation::GetConnectedMediaType, EFaultKind::ShortFormatBlock),
                     u"SignVideoCalc: GetConnectedMediaType()\n",
                     {u"SignVideoCalc: mt.formattype!=FORMAT_VideoInfo\n", u"SignVideoCalc: mt.cbFormat!=0\n"}},
        SFailureCase{
            "SeekingFails",
            Fault(EComOperation::QueryInterface, EFaultKind::ReturnCode, IID_IMediaSeeking),
            u"SignVideoCalc: m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking))\n",
            {u"SignVideoCalc: m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking)) "
             u"failed\n"}},
        SFailureCase{
            "SeekingNull",
            NullFrom(EComOperation::QueryInterface, IID_IMediaSeeking),
            u"SignVideoCalc: m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking))\n",
            {u"SignVideoCalc: m_pSeeking is NULL\n"}},
        SFailureCase{
            "RunFails", Fault(EComOperation::Run), u"SignVideoCalc: Run()\n", {u"SignVideoCalc: Run() failed\n"}},
        SFailureCase{"DefaultClockFails",
                     Fault(EComOperation::SetDefaultSyncSource),
                     u"SignVideoCalc: SAFE_RELEAASE(m_pSeeking)\n",
                     {u"SignVideoCalc: SetDefaultSyncSource() failed\n"}}),
    [](const ::testing::TestParamInfo<SFailureCase>& info) { return info.param.pszName; });

// --- steps that may fail without ending the call -------------------------------------------

struct SSoftFailureCase {
    const char* pszName;
    SInjectedFault fault;
    const char16_t* pszAfter;   // the complete run's line that the new line follows
    const char16_t* pszInsert;  // the new line
    const char16_t* pszSkipped; // a complete run's line that is no longer logged, or NULL
    // True when the call leaves nDuration as the test set it (77); false when the call writes 3 in
    // its place.
    bool bDurationKept;
};

void PrintTo(const SSoftFailureCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class DirectShowSoftFailure : public DirectShowCalc, public ::testing::WithParamInterface<SSoftFailureCase> {};

// A soft fault still ends in success: the call returns 1, the log gains one line and may lose one,
// and every second of the window keeps its frames.
TEST_P(DirectShowSoftFailure, IsLoggedAndTheSignatureStillStored) {
    const SSoftFailureCase& c = GetParam();
    const std::u16string path = DirectShowFixture(kVideoOnly);
    CRecord record(0, 3);
    // Set to a value no run produces, so the check at the end can tell whether the call wrote the
    // duration.
    record.video.nDuration = 77;
    dshow::InjectFault(c.fault);
    EXPECT_EQ(1, RunDirectShow(path, &record.video, &m_Report));

    std::vector<std::u16string> expected = CompleteRunLog(path, true);
    // pszAfter must be a line of the complete log; the new line goes right after its first
    // occurrence.
    expected.insert(std::find(expected.begin(), expected.end(), c.pszAfter) + 1, c.pszInsert);
    // TimeFormatRefused drops the GetDuration line, so a refused time format means the duration is
    // never asked for and the given 77 is kept.
    if (c.pszSkipped != nullptr) {
        expected.erase(std::find(expected.begin(), expected.end(), c.pszSkipped));
    }
    EXPECT_EQ(expected, m_Report.lines);
    // Each of the three seconds must still hold 10 frames, so the soft failure has cost no frames.
    EXPECT_EQ((std::vector<int32_t>{10, 10, 10}), record.Counts());
    EXPECT_EQ(c.bDurationKept ? 77 : 3, record.video.nDuration);
}

// TypeCarriesAnObject logs its pUnk line after the cbFormat check and the call still sets the
// duration to 3. The two seeking faults leave it at 77.
INSTANTIATE_TEST_SUITE_P(
    Steps, DirectShowSoftFailure,
    ::testing::Values(SSoftFailureCase{"TimeFormatRefused", Fault(EComOperation::SetTimeFormat),
                                       u"SignVideoCalc: m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME)\n",
                                       u"SignVideoCalc: m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME) failed\n",
                                       u"SignVideoCalc: m_pSeeking->GetDuration(&duration)\n", true},
                      SSoftFailureCase{"DurationUnknown", Fault(EComOperation::GetDuration),
                                       u"SignVideoCalc: m_pSeeking->GetDuration(&duration)\n",
                                       u"SignVideoCalc: m_pSeeking->GetDuration(&duration) failed\n", nullptr, true},
                      SSoftFailureCase{
                          "TypeCarriesAnObject", Fault(EComOperation::GetConnectedMediaType, EFaultKind::WithUnknown),
                          u"SignVideoCalc: mt.cbFormat!=0\n", u"SignVideoCalc: mt.pUnk!=NULL\n", nullptr, false}),
    [](const ::testing::TestParamInfo<SSoftFailureCase>& info) { return info.param.pszName; });

// --- how runs end --------------------------------------------------------------------------

TEST_F(DirectShowCalc, MissingOutputPinShowsAsNoConnectedType) {
    // The source hands out no pin, so its ConnectFilters reports GetPin's success; the
    // grabber's own output is then joined without a type (the connect injected to succeed).
    const std::u16string path = DirectShowFixture(kVideoOnly);
    CRecord record(0, 3);
    // With nSkip 1, the first EnumPins Next goes through and the second one fails.
    dshow::InjectFault(Fault(EComOperation::EnumPinsNext, EFaultKind::ReturnCode, GUID_NULL, 1));
    SInjectedFault connect = Fault(EComOperation::Connect);
    // This Connect fault reports success, so the grabber's output counts as joined although no
    // media type was agreed.
    connect.hr = S_OK;
    dshow::InjectFault(connect);
    // The run fails only at GetConnectedMediaType: its log is the complete one through that step
    // plus the failure line, and no blob is stored.
    EXPECT_EQ(0, RunDirectShow(path, &record.video, &m_Report));
    std::vector<std::u16string> expected =
        LogThrough(CompleteRunLog(path, true), u"SignVideoCalc: GetConnectedMediaType()\n");
    expected.push_back(u"SignVideoCalc: GetConnectedMediaType() failed\n");
    EXPECT_EQ(expected, m_Report.lines);
    EXPECT_EQ(nullptr, record.video.pbData);
}

TEST_F(DirectShowCalc, GraphEndingOnADecodeErrorStillStoresWhatArrived) {
    const std::u16string path = DirectShowFixture(kVideoOnly);
    CRecord record(0, 3);
    // Twelve decodes go through before the thirteenth fails and ends the graph early.
    dshow::InjectFault(Fault(EComOperation::Decode, EFaultKind::ReturnCode, GUID_NULL, 12));
    EXPECT_EQ(1, RunDirectShow(path, &record.video, &m_Report));
    // A graph that stops on a decode error logs exactly what a complete run does and returns 1.
    EXPECT_EQ(CompleteRunLog(path, true), m_Report.lines);
    // The blob keeps its full size for the 3-s window, 1540 bytes a second, whatever number of
    // frames arrived.
    ASSERT_EQ(3 * 1540, record.video.cbData);
    const std::vector<int32_t> counts = record.Counts();
    const int32_t nFrames = counts[0] + counts[1] + counts[2];
    EXPECT_GT(nFrames, 0);
    // A complete run would give 30 frames over the three seconds. Fewer than that, but more than
    // none, shows the graph stopped partway and what arrived was still stored.
    EXPECT_LT(nFrames, 30) << "the stream ended early";
}

} // namespace
} // namespace korlan::test
