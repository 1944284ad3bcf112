// SignVideoCalc: the signature of a window of a media file, decoded by a DirectShow graph
// (source filter -> sample grabber taking 24-bit RGB video -> null renderer). Every step is
// announced on the log callback before it runs, and every failure is logged.
#include <cstring>
#include <optional>

#include "platform/dshow.h"
#include "platform/wide_format.h"
#include "signature/run_flag.h"
#include "signature/signature_record.h"
#include "sources/cancel_flag.h"
#include "sources/directshow_pins.h"
#include "sources/directshow_support.h"
#include "sources/log_formatted.h"
#include "sources/stored_signature.h"
#include "sources/video_process_adapter.h"

namespace korlan {
namespace {

constexpr int32_t kOpenLineUnits = 8192;
constexpr LONGLONG kMediaUnitsPerSecond = 10000000; // 100-ns units
constexpr long kWaitStepMs = 100;

#define KORLAN_STEP(text) KORLAN_WIDE("SignVideoCalc: " text "\n")

// The lines of one step: announced before it runs, logged when it fails and, for a step that
// hands out an interface, logged when the interface it handed out is NULL.
struct SStepLines {
    const KorlanChar16* pwszStep;
    const KorlanChar16* pwszFailed;
    const KorlanChar16* pwszNull;
};

// "X" and "X failed" from the step's name X; NULL lines are written out, as one of them is
// worded apart from the others.
#define KORLAN_STEP_LINES(name) \
    SStepLines { KORLAN_STEP(name), KORLAN_STEP(name " failed"), nullptr }
#define KORLAN_OBTAIN_LINES(name, nullLine) \
    SStepLines { KORLAN_STEP(name), KORLAN_STEP(name " failed"), KORLAN_STEP(nullLine) }

int32_t ToInt32Saturated(LONGLONG n) {
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
}

// The interfaces of one call; NULL until obtained and again once released.
struct SGraphInterfaces {
    IGraphBuilder* m_pGraph = nullptr;
    IBaseFilter* m_pGrabberFilter = nullptr;
    ISampleGrabber* m_pGrabber = nullptr;
    IBaseFilter* m_pSrcFilter = nullptr;
    IBaseFilter* m_pNullRenderer = nullptr;
    IMediaControl* m_pControl = nullptr;
    IMediaEventEx* m_pEvent = nullptr;
    IMediaFilter* pMediaFilter = nullptr;
    IMediaSeeking* m_pSeeking = nullptr;

    // The reverse of the order in which they are obtained.
    void ReleaseAll() {
        SafeRelease(m_pSeeking);
        SafeRelease(pMediaFilter);
        SafeRelease(m_pEvent);
        SafeRelease(m_pControl);
        SafeRelease(m_pNullRenderer);
        SafeRelease(m_pSrcFilter);
        SafeRelease(m_pGrabber);
        SafeRelease(m_pGrabberFilter);
        SafeRelease(m_pGraph);
    }
};

class CDirectShowCalc {
public:
    CDirectShowCalc(SVideoSignature* pVideo, const char* pszThumbnailPath, int32_t bFast, const int32_t* pbCancel,
                    SignVideoProgressProc pfnProgress, void* pUser, SignVideoLogProc pfnLog)
        : m_pVideo(pVideo), m_pszThumbnailPath(pszThumbnailPath), m_bFast(bFast), m_pbCancel(pbCancel),
          m_pfnProgress(pfnProgress), m_pUser(pUser), m_pfnLog(pfnLog) {}
    CDirectShowCalc(const CDirectShowCalc&) = delete;
    CDirectShowCalc& operator=(const CDirectShowCalc&) = delete;
    // Every exit: the interfaces go first, then the adapter that the grabber may still hold.
    ~CDirectShowCalc() {
        m_Com.ReleaseAll();
        m_Adapter.reset();
    }

    int32_t Run(const KorlanChar16* pwszPath);
    // After an exception: the graph is stopped before the adapter it feeds is destroyed.
    int32_t Abandon() noexcept;

private:
    void Log(const KorlanChar16* pwszLine) const { LogFormatted(m_pfnLog, pwszLine); }
    bool Succeeded(HRESULT hr, const KorlanChar16* pwszFailed) const;
    // Announces the step, runs it and logs its failure (a result below 0); false when it failed.
    template <class Call>
    bool Step(const SStepLines& lines, Call call) const {
        Log(lines.pwszStep);
        return Succeeded(call(), lines.pwszFailed);
    }
    // A step that hands out an interface into rpInterface: it must succeed and hand out one.
    template <class T, class Call>
    bool Obtain(const SStepLines& lines, T*& rpInterface, Call call) const {
        if (!Step(lines, call)) {
            return false;
        }
        if (rpInterface == nullptr) {
            Log(lines.pwszNull);
            return false;
        }
        return true;
    }
    template <class T>
    bool Create(const SStepLines& lines, REFCLSID clsid, REFIID iid, T*& rpInterface) const {
        return Obtain(lines, rpInterface, [&] {
            return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&rpInterface));
        });
    }
    template <class TFrom, class T>
    bool Query(const SStepLines& lines, TFrom* pFrom, REFIID iid, T*& rpInterface) const {
        return Obtain(lines, rpInterface,
                      [&] { return pFrom->QueryInterface(iid, reinterpret_cast<void**>(&rpInterface)); });
    }
    // A step that only reports: its failure (any result but S_OK) is logged and the call goes on.
    template <class Call>
    bool TryStep(const SStepLines& lines, Call call) const {
        Log(lines.pwszStep);
        if (call() == S_OK) {
            return true;
        }
        Log(lines.pwszFailed);
        return false;
    }

    bool BuildGraph(const KorlanChar16* pwszPath);
    bool AttachAdapter();
    bool ReadConnectedFormat();
    bool SetWindow();
    bool Play();
    bool StopAndRelease();
    int32_t Finish();

    SVideoSignature* const m_pVideo;
    const char* const m_pszThumbnailPath;
    const int32_t m_bFast;
    const int32_t* const m_pbCancel;
    const SignVideoProgressProc m_pfnProgress;
    void* const m_pUser;
    const SignVideoLogProc m_pfnLog;
    std::optional<SVideoProcessAdapter> m_Adapter;
    SGraphInterfaces m_Com;
    bool m_bRunning = false; // from a successful Run until Stop
};

bool CDirectShowCalc::Succeeded(HRESULT hr, const KorlanChar16* pwszFailed) const {
    if (FAILED(hr)) {
        Log(pwszFailed);
        return false;
    }
    return true;
}

int32_t CDirectShowCalc::Run(const KorlanChar16* pwszPath) {
    // The path is already UTF-16; the line names the conversion that other builds make here.
    Log(KORLAN_STEP("MultiByteToWideChar()"));
    {
        KorlanChar16 awszLine[kOpenLineUnits];
        FormatWide(awszLine, kOpenLineUnits, KORLAN_STEP("open %s"), pwszPath);
        if (m_pfnLog != nullptr) {
            m_pfnLog(awszLine);
        }
    }
    if (m_pVideo == nullptr || m_pbCancel == nullptr) {
        return 0;
    }
    ReleaseSignatureBlob(m_pVideo);

    if (!BuildGraph(pwszPath)) {
        return 0;
    }
    Log(KORLAN_STEP("SVideoProcessAdapter m_VideoProcessAdapter(pVideo)"));
    m_Adapter.emplace(m_pVideo, m_pszThumbnailPath, m_pfnProgress, m_pUser, m_pfnLog);
    if (!AttachAdapter() || !ReadConnectedFormat() || !SetWindow() || !Play() || !StopAndRelease()) {
        return 0;
    }
    return Finish();
}

// Steps up to a connected graph whose grabber delivers through the callback only.
bool CDirectShowCalc::BuildGraph(const KorlanChar16* pwszPath) {
    SGraphInterfaces& c = m_Com;
    if (!Create(KORLAN_OBTAIN_LINES("CoCreateInstance(CLSID_FilterGraph)", "m_pGraph==NULL"), CLSID_FilterGraph,
                IID_IGraphBuilder, c.m_pGraph) ||
        !Create(KORLAN_OBTAIN_LINES("CoCreateInstance(CLSID_SampleGrabber)", "m_pGrabberFilter==NULL"),
                CLSID_SampleGrabber, IID_IBaseFilter, c.m_pGrabberFilter) ||
        !Query(KORLAN_OBTAIN_LINES("QueryInterface(IID_ISampleGrabber)", "m_pGrabber==NULL"), c.m_pGrabberFilter,
               IID_ISampleGrabber, c.m_pGrabber) ||
        !Step(KORLAN_STEP_LINES("AddFilter(m_pGrabberFilter)"),
              [&] { return c.m_pGraph->AddFilter(c.m_pGrabberFilter, KORLAN_WIDE("SampleGrabber")); })) {
        return false;
    }
    Log(KORLAN_STEP("ZeroMemory()"));
    AM_MEDIA_TYPE mt;
    std::memset(&mt, 0, sizeof(mt));
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB24;
    mt.formattype = FORMAT_VideoInfo;
    return Step(KORLAN_STEP_LINES("SetMediaType()"), [&] { return c.m_pGrabber->SetMediaType(&mt); }) &&
           Obtain(KORLAN_OBTAIN_LINES("AddSourceFilter()", "m_pSrcFilter==NULL"), c.m_pSrcFilter,
                  [&] { return c.m_pGraph->AddSourceFilter(pwszPath, KORLAN_WIDE("Source"), &c.m_pSrcFilter); }) &&
           Step(KORLAN_STEP_LINES("ConnectFilters(m_pGraph, m_pSrcFilter, m_pGrabberFilter)"),
                [&] { return ConnectFilters(c.m_pGraph, c.m_pSrcFilter, c.m_pGrabberFilter, m_pfnLog); }) &&
           Create(KORLAN_OBTAIN_LINES("CoCreateInstance(CLSID_NullRenderer)", "m_pNullRenderer==NULL"),
                  CLSID_NullRenderer, IID_IBaseFilter, c.m_pNullRenderer) &&
           Step(KORLAN_STEP_LINES("AddFilter(m_pNullRenderer)"),
                [&] { return c.m_pGraph->AddFilter(c.m_pNullRenderer, KORLAN_WIDE("NullRenderer")); }) &&
           Step(KORLAN_STEP_LINES("ConnectFilters(m_pGraph, m_pGrabberFilter, m_pNullRenderer)"),
                [&] { return ConnectFilters(c.m_pGraph, c.m_pGrabberFilter, c.m_pNullRenderer, m_pfnLog); }) &&
           Step(KORLAN_STEP_LINES("SetBufferSamples(FALSE)"), [&] { return c.m_pGrabber->SetBufferSamples(FALSE); });
}

// Registers the adapter and gets the run controls; without bFast the graph keeps its clock.
bool CDirectShowCalc::AttachAdapter() {
    SGraphInterfaces& c = m_Com;
    if (!Step(KORLAN_STEP_LINES("SetCallback(&m_VideoProcessAdapter)"),
              [&] { return c.m_pGrabber->SetCallback(&*m_Adapter, 1); }) ||
        !Query(KORLAN_OBTAIN_LINES("QueryInterface(IID_IMediaControl)", "m_pControl==NULL"), c.m_pGraph,
               IID_IMediaControl, c.m_pControl) ||
        !Query(KORLAN_OBTAIN_LINES("QueryInterface(IID_IMediaEventEx)", "m_pEvent==NULL"), c.m_pGraph,
               IID_IMediaEventEx, c.m_pEvent)) {
        return false;
    }
    if (m_bFast == 0) {
        return true;
    }
    if (!Query(KORLAN_OBTAIN_LINES("QueryInterface(IID_IMediaFilter)", "pMediaFilter==NULL"), c.m_pGraph,
               IID_IMediaFilter, c.pMediaFilter) ||
        !Step(KORLAN_STEP_LINES("SetSyncSource(NULL)"), [&] { return c.pMediaFilter->SetSyncSource(nullptr); })) {
        return false;
    }
    Log(KORLAN_STEP("SAFE_RELEASE(pMediaFilter)"));
    SafeRelease(c.pMediaFilter);
    return true;
}

// Frees what the connected type carries; cbFormat decides the line, pbFormat the freeing.
void FreeMediaTypeBlock(AM_MEDIA_TYPE& mt, SignVideoLogProc pfnLog) {
    if (mt.cbFormat != 0) {
        LogFormatted(pfnLog, KORLAN_STEP("mt.cbFormat!=0"));
    }
    CoTaskMemFree(mt.pbFormat);
    mt.cbFormat = 0;
    mt.pbFormat = nullptr;
    if (mt.pUnk != nullptr) {
        LogFormatted(pfnLog, KORLAN_STEP("mt.pUnk!=NULL"));
        SafeRelease(mt.pUnk);
    }
}

// Width, height and m_Bih from the grabber's input connection.
bool CDirectShowCalc::ReadConnectedFormat() {
    Log(KORLAN_STEP("ZeroMemory()"));
    AM_MEDIA_TYPE mt;
    std::memset(&mt, 0, sizeof(mt));
    if (!Step(KORLAN_STEP_LINES("GetConnectedMediaType()"),
              [&] { return m_Com.m_pGrabber->GetConnectedMediaType(&mt); })) {
        return false;
    }
    // A block too small for a VIDEOINFOHEADER is refused like another format: it is not read.
    if (std::memcmp(&mt.formattype, &FORMAT_VideoInfo, sizeof(GUID)) != 0 || mt.pbFormat == nullptr ||
        mt.cbFormat < sizeof(VIDEOINFOHEADER)) {
        Log(KORLAN_STEP("mt.formattype!=FORMAT_VideoInfo"));
        FreeMediaTypeBlock(mt, m_pfnLog);
        return false;
    }
    Log(KORLAN_STEP("reinterpret_cast<VIDEOINFOHEADER*>"));
    VIDEOINFOHEADER vih;
    std::memcpy(&vih, mt.pbFormat, sizeof(vih));
    m_pVideo->nWidth = vih.bmiHeader.biWidth;
    m_pVideo->nHeight = vih.bmiHeader.biHeight;
    Log(KORLAN_STEP("memcpy(&m_Bih, &pVih->bmiHeader, sizeof(m_Bih))"));
    std::memcpy(&m_Bih, &vih.bmiHeader, sizeof(m_Bih));
    FreeMediaTypeBlock(mt, m_pfnLog);
    return true;
}

// The duration, when the graph knows it, and the positions of the window.
bool CDirectShowCalc::SetWindow() {
    SGraphInterfaces& c = m_Com;
    if (!Query(KORLAN_OBTAIN_LINES("m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking))",
                                   "m_pSeeking is NULL"),
               c.m_pGraph, IID_IMediaSeeking, c.m_pSeeking)) {
        return false;
    }
    // Without the time format durations would not be in 100-ns units: nDuration keeps its value.
    if (TryStep(KORLAN_STEP_LINES("m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME)"),
                [&] { return c.m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME); })) {
        LONGLONG duration = 0;
        if (TryStep(KORLAN_STEP_LINES("m_pSeeking->GetDuration(&duration)"),
                    [&] { return c.m_pSeeking->GetDuration(&duration); })) {
            m_pVideo->nDuration = ToInt32Saturated(duration / kMediaUnitsPerSecond);
        }
    }
    LONGLONG llStart = static_cast<LONGLONG>(m_pVideo->nStart) * kMediaUnitsPerSecond;
    LONGLONG llStop = (static_cast<LONGLONG>(m_pVideo->nStart) + m_pVideo->nLength) * kMediaUnitsPerSecond;
    c.m_pSeeking->SetPositions(&llStart, AM_SEEKING_AbsolutePositioning, &llStop, AM_SEEKING_AbsolutePositioning);
    return true;
}

// Runs the graph and waits in 100 ms steps until it completes or a flag stops the wait. The
// event code is not examined: a graph that ended on an error ends the wait the same way.
bool CDirectShowCalc::Play() {
    if (!Step(KORLAN_STEP_LINES("Run()"), [&] { return m_Com.m_pControl->Run(); })) {
        return false;
    }
    m_bRunning = true;
    Log(KORLAN_STEP("Waiting"));
    long nEventCode = 0;
    while (g_bEnabled.load(std::memory_order_relaxed) != 0 && !IsCancelRequested(m_pbCancel)) {
        if (m_Com.m_pEvent->WaitForCompletion(kWaitStepMs, &nEventCode) == S_OK) {
            break;
        }
    }
    return true;
}

bool CDirectShowCalc::StopAndRelease() {
    SGraphInterfaces& c = m_Com;
    Log(KORLAN_STEP("Stop()"));
    c.m_pControl->Stop();
    m_bRunning = false;
    Log(KORLAN_STEP("SAFE_RELEAASE(m_pSeeking)"));
    SafeRelease(c.m_pSeeking);
    // Not announced: only its failure is logged.
    if (!Succeeded(c.m_pGraph->SetDefaultSyncSource(), KORLAN_STEP("SetDefaultSyncSource() failed"))) {
        return false;
    }
    c.ReleaseAll();
    return true;
}

// The graph has stopped: the state is the caller's thread's alone now.
int32_t CDirectShowCalc::Finish() {
    const bool bStore = g_bEnabled.load(std::memory_order_relaxed) != 0 && !IsCancelRequested(m_pbCancel);
    bool bStored = false;
    if (bStore && m_Adapter->m_ppState != nullptr) {
        StoreFinalizedSignature(m_Adapter->m_ppState, m_pVideo);
        bStored = true;
    }
    int32_t nResult = g_bEnabled.load(std::memory_order_relaxed);
    // A run that should have stored a signature but had no state to make it from has failed.
    if (bStore && !bStored) {
        nResult = 0;
    }
    m_Adapter.reset();
    return nResult;
}

int32_t CDirectShowCalc::Abandon() noexcept {
    LogQuietly(m_pfnLog, KORLAN_STEP("EXCEPTION"));
    if (m_bRunning && m_Com.m_pControl != nullptr) {
        m_Com.m_pControl->Stop();
        m_bRunning = false;
    }
    m_Com.ReleaseAll();
    m_Adapter.reset();
    return 0;
}

} // namespace
} // namespace korlan

extern "C" KORLAN_API int32_t KORLAN_CALL SignVideoCalc(const KorlanChar16* pwszPath, SVideoSignature* pVideo,
                                                        const char* pszThumbnailPath, void* /*pReserved*/,
                                                        int32_t bFast, const int32_t* pbCancel,
                                                        SignVideoProgressProc pfnProgress, void* pUser,
                                                        SignVideoLogProc pfnLog) {
    if (pwszPath == nullptr) {
        return 0;
    }
    // Refused before anything is opened or logged; the record loses its old signature, as on
    // every failure after the path.
    if (pVideo != nullptr && !korlan::IsComputableWindow(*pVideo)) {
        korlan::ReleaseSignatureBlob(pVideo);
        return 0;
    }
    korlan::CDirectShowCalc calc(pVideo, pszThumbnailPath, bFast, pbCancel, pfnProgress, pUser, pfnLog);
    try {
        return calc.Run(pwszPath);
    } catch (...) {
        return calc.Abandon();
    }
}
