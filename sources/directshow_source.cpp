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
    // A call that hands out an interface: it must succeed and hand out one. The interface is
    // taken by reference so that it is read after the call in the first argument has run.
    template <class T>
    bool Obtained(HRESULT hr, T* const& rpInterface, const KorlanChar16* pwszFailed,
                  const KorlanChar16* pwszNull) const {
        if (!Succeeded(hr, pwszFailed)) {
            return false;
        }
        if (rpInterface == nullptr) {
            Log(pwszNull);
            return false;
        }
        return true;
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
    Log(KORLAN_STEP("CoCreateInstance(CLSID_FilterGraph)"));
    if (!Obtained(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&c.m_pGraph)),
                  c.m_pGraph, KORLAN_STEP("CoCreateInstance(CLSID_FilterGraph) failed"),
                  KORLAN_STEP("m_pGraph==NULL"))) {
        return false;
    }
    Log(KORLAN_STEP("CoCreateInstance(CLSID_SampleGrabber)"));
    if (!Obtained(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&c.m_pGrabberFilter)),
                  c.m_pGrabberFilter, KORLAN_STEP("CoCreateInstance(CLSID_SampleGrabber) failed"),
                  KORLAN_STEP("m_pGrabberFilter==NULL"))) {
        return false;
    }
    Log(KORLAN_STEP("QueryInterface(IID_ISampleGrabber)"));
    if (!Obtained(c.m_pGrabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&c.m_pGrabber)),
                  c.m_pGrabber, KORLAN_STEP("QueryInterface(IID_ISampleGrabber) failed"),
                  KORLAN_STEP("m_pGrabber==NULL"))) {
        return false;
    }
    Log(KORLAN_STEP("AddFilter(m_pGrabberFilter)"));
    if (!Succeeded(c.m_pGraph->AddFilter(c.m_pGrabberFilter, KORLAN_WIDE("SampleGrabber")),
                   KORLAN_STEP("AddFilter(m_pGrabberFilter) failed"))) {
        return false;
    }
    Log(KORLAN_STEP("ZeroMemory()"));
    AM_MEDIA_TYPE mt;
    std::memset(&mt, 0, sizeof(mt));
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB24;
    mt.formattype = FORMAT_VideoInfo;
    Log(KORLAN_STEP("SetMediaType()"));
    if (!Succeeded(c.m_pGrabber->SetMediaType(&mt), KORLAN_STEP("SetMediaType() failed"))) {
        return false;
    }
    Log(KORLAN_STEP("AddSourceFilter()"));
    if (!Obtained(c.m_pGraph->AddSourceFilter(pwszPath, KORLAN_WIDE("Source"), &c.m_pSrcFilter), c.m_pSrcFilter,
                  KORLAN_STEP("AddSourceFilter() failed"), KORLAN_STEP("m_pSrcFilter==NULL"))) {
        return false;
    }
    Log(KORLAN_STEP("ConnectFilters(m_pGraph, m_pSrcFilter, m_pGrabberFilter)"));
    if (!Succeeded(ConnectFilters(c.m_pGraph, c.m_pSrcFilter, c.m_pGrabberFilter, m_pfnLog),
                   KORLAN_STEP("ConnectFilters(m_pGraph, m_pSrcFilter, m_pGrabberFilter) failed"))) {
        return false;
    }
    Log(KORLAN_STEP("CoCreateInstance(CLSID_NullRenderer)"));
    if (!Obtained(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&c.m_pNullRenderer)),
                  c.m_pNullRenderer, KORLAN_STEP("CoCreateInstance(CLSID_NullRenderer) failed"),
                  KORLAN_STEP("m_pNullRenderer==NULL"))) {
        return false;
    }
    Log(KORLAN_STEP("AddFilter(m_pNullRenderer)"));
    if (!Succeeded(c.m_pGraph->AddFilter(c.m_pNullRenderer, KORLAN_WIDE("NullRenderer")),
                   KORLAN_STEP("AddFilter(m_pNullRenderer) failed"))) {
        return false;
    }
    Log(KORLAN_STEP("ConnectFilters(m_pGraph, m_pGrabberFilter, m_pNullRenderer)"));
    if (!Succeeded(ConnectFilters(c.m_pGraph, c.m_pGrabberFilter, c.m_pNullRenderer, m_pfnLog),
                   KORLAN_STEP("ConnectFilters(m_pGraph, m_pGrabberFilter, m_pNullRenderer) failed"))) {
        return false;
    }
    Log(KORLAN_STEP("SetBufferSamples(FALSE)"));
    return Succeeded(c.m_pGrabber->SetBufferSamples(FALSE), KORLAN_STEP("SetBufferSamples(FALSE) failed"));
}

// Registers the adapter and gets the run controls; without bFast the graph keeps its clock.
bool CDirectShowCalc::AttachAdapter() {
    SGraphInterfaces& c = m_Com;
    Log(KORLAN_STEP("SetCallback(&m_VideoProcessAdapter)"));
    if (!Succeeded(c.m_pGrabber->SetCallback(&*m_Adapter, 1), KORLAN_STEP("SetCallback(&m_VideoProcessAdapter) failed"))) {
        return false;
    }
    Log(KORLAN_STEP("QueryInterface(IID_IMediaControl)"));
    if (!Obtained(c.m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&c.m_pControl)),
                  c.m_pControl, KORLAN_STEP("QueryInterface(IID_IMediaControl) failed"),
                  KORLAN_STEP("m_pControl==NULL"))) {
        return false;
    }
    Log(KORLAN_STEP("QueryInterface(IID_IMediaEventEx)"));
    if (!Obtained(c.m_pGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&c.m_pEvent)),
                  c.m_pEvent, KORLAN_STEP("QueryInterface(IID_IMediaEventEx) failed"),
                  KORLAN_STEP("m_pEvent==NULL"))) {
        return false;
    }
    if (m_bFast == 0) {
        return true;
    }
    Log(KORLAN_STEP("QueryInterface(IID_IMediaFilter)"));
    if (!Obtained(c.m_pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&c.pMediaFilter)),
                  c.pMediaFilter, KORLAN_STEP("QueryInterface(IID_IMediaFilter) failed"),
                  KORLAN_STEP("pMediaFilter==NULL"))) {
        return false;
    }
    Log(KORLAN_STEP("SetSyncSource(NULL)"));
    if (!Succeeded(c.pMediaFilter->SetSyncSource(nullptr), KORLAN_STEP("SetSyncSource(NULL) failed"))) {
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
    Log(KORLAN_STEP("GetConnectedMediaType()"));
    if (!Succeeded(m_Com.m_pGrabber->GetConnectedMediaType(&mt), KORLAN_STEP("GetConnectedMediaType() failed"))) {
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
    Log(KORLAN_STEP("m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking))"));
    if (!Obtained(c.m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&c.m_pSeeking)),
                  c.m_pSeeking,
                  KORLAN_STEP("m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking)) failed"),
                  KORLAN_STEP("m_pSeeking is NULL"))) {
        return false;
    }
    Log(KORLAN_STEP("m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME)"));
    if (c.m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME) != S_OK) {
        // Durations would not be in 100-ns units: nDuration keeps its value.
        Log(KORLAN_STEP("m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME) failed"));
    } else {
        Log(KORLAN_STEP("m_pSeeking->GetDuration(&duration)"));
        LONGLONG duration = 0;
        if (c.m_pSeeking->GetDuration(&duration) == S_OK) {
            m_pVideo->nDuration = ToInt32Saturated(duration / kMediaUnitsPerSecond);
        } else {
            Log(KORLAN_STEP("m_pSeeking->GetDuration(&duration) failed"));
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
    Log(KORLAN_STEP("Run()"));
    if (!Succeeded(m_Com.m_pControl->Run(), KORLAN_STEP("Run() failed"))) {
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
    korlan::CDirectShowCalc calc(pVideo, pszThumbnailPath, bFast, pbCancel, pfnProgress, pUser, pfnLog);
    try {
        return calc.Run(pwszPath);
    } catch (...) {
        return calc.Abandon();
    }
}
