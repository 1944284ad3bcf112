/*
 * Implements this layer's filter graph. It holds a reference to each added filter and links pins
 * directly, except that an output of a source filter goes through a CDecodeChain the graph owns.
 * Run starts one CStreamer per source with connected chains, passing the start and stop set by
 * SetPositions and the clock flag. WaitForCompletion merges the streamers' results. Stop, a failed
 * Run and the destructor tear the streamers down before pins and filters are touched.
 */
#ifndef _WIN32
#include "platform/dshow_graph.h"

#include <algorithm>
#include <chrono>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/dshow_fault_injection.h"
#include "platform/dshow_source.h"

namespace korlan::dshow {
namespace {

using Clock = std::chrono::steady_clock;

// The low two bits of AM_SEEKING flags give the positioning kind; the remaining modifier bits are
// ignored here.
constexpr DWORD kPositioningMask = 3;

} // namespace

// Streaming stops first so no thread still uses chains or filters. Only input pins are told of the
// disconnection, and each peer is cleared. The chains go next, and only then are filters detached
// and released, since a release may destroy a filter whose pins were just visited.
CGraph::~CGraph() {
    StopStreaming();
    for (CFilter* pFilter : m_apFilters) {
        for (size_t i = 0; i < pFilter->PinCount(); ++i) {
            CPin& pin = pFilter->PinAt(i);
            if (pin.Peer() != nullptr && pin.Direction() == PINDIR_INPUT) {
                pFilter->OnInputDisconnected(pin);
            }
            pin.SetPeer(nullptr);
        }
    }
    m_apChains.clear();
    for (CFilter* pFilter : m_apFilters) {
        pFilter->SetGraph(nullptr);
        pFilter->Release();
    }
}

HRESULT CGraph::QueryInterface(REFIID riid, void** ppv) {
    HRESULT hrFault;
    if (TakeQueryInterfaceFault(riid, ppv, &hrFault)) {
        return hrFault;
    }
    return QueryInterfaceImpl(riid, ppv);
}

HRESULT CGraph::QueryInterfaceImpl(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    // IGraphBuilder derives from IFilterGraph, so both requests go through this one base and the
    // object keeps a single IUnknown identity.
    IGraphBuilder* pBuilder = this;
    if (riid == IID_IUnknown || riid == IID_IGraphBuilder) {
        return com::HandOut(pBuilder, ppv);
    }
    if (riid == IID_IFilterGraph) {
        return com::HandOut(static_cast<IFilterGraph*>(pBuilder), ppv);
    }
    if (riid == IID_IMediaControl) {
        return com::HandOut(static_cast<IMediaControl*>(this), ppv);
    }
    if (riid == IID_IMediaEventEx) {
        return com::HandOut(static_cast<IMediaEventEx*>(this), ppv);
    }
    if (riid == IID_IMediaFilter) {
        return com::HandOut(static_cast<IMediaFilter*>(this), ppv);
    }
    if (riid == IID_IMediaSeeking) {
        return com::HandOut(static_cast<IMediaSeeking*>(this), ppv);
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT CGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR /*pName*/) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::AddFilter, &fault)) {
        return fault.hr;
    }
    if (pFilter == nullptr) {
        return E_POINTER;
    }
    // Only this layer's own filters can be driven by this graph.
    auto* pOwnFilter = dynamic_cast<CFilter*>(pFilter);
    if (pOwnFilter == nullptr) {
        return E_INVALIDARG;
    }
    return com::GuardComCall([&] { return AddFilterImpl(pOwnFilter); });
}

HRESULT CGraph::AddFilterImpl(CFilter* pFilter) {
    if (m_bRunning) {
        return VFW_E_NOT_STOPPED;
    }
    if (pFilter->Graph() != nullptr) {
        return E_INVALIDARG; // already in a graph
    }
    // Reserving first means push_back cannot throw after the AddRef, so a failed allocation leaves
    // no reference held.
    m_apFilters.reserve(m_apFilters.size() + 1);
    pFilter->AddRef();
    m_apFilters.push_back(pFilter);
    pFilter->SetGraph(this);
    return S_OK;
}

HRESULT CGraph::AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR /*lpcwstrFilterName*/, IBaseFilter** ppFilter) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::AddSourceFilter, &fault)) {
        return FailHandOut(fault, ppFilter);
    }
    if (lpcwstrFileName == nullptr || ppFilter == nullptr) {
        return E_POINTER;
    }
    *ppFilter = nullptr;
    if (m_bRunning) {
        return VFW_E_NOT_STOPPED;
    }
    return com::GuardComCall([&] {
        CSourceFilter* pSource = nullptr;
        const HRESULT hr = CSourceFilter::Create(lpcwstrFileName, &pSource);
        if (FAILED(hr)) {
            return hr;
        }
        pSource->AddRef(); // ours until the graph holds it
        const HRESULT hrAdd = AddFilterImpl(pSource);
        // Dropping the reference taken above leaves the caller with nothing, and *ppFilter stays
        // NULL.
        if (FAILED(hrAdd)) {
            pSource->Release();
            return hrAdd;
        }
        *ppFilter = pSource; // hand our reference to the caller
        return S_OK;
    });
}

HRESULT CGraph::Connect(IPin* ppinOut, IPin* ppinIn) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::Connect, &fault)) {
        return fault.hr;
    }
    if (ppinOut == nullptr || ppinIn == nullptr) {
        return E_POINTER;
    }
    auto* pOut = dynamic_cast<CPin*>(ppinOut);
    auto* pIn = dynamic_cast<CPin*>(ppinIn);
    // Pins of other implementations fail the dynamic_cast; a pin whose filter is in another graph,
    // or in none, is also reported as not in this graph.
    if (pOut == nullptr || pIn == nullptr || pOut->Owner().Graph() != this || pIn->Owner().Graph() != this) {
        return VFW_E_NOT_IN_GRAPH;
    }
    if (pOut->Direction() != PINDIR_OUTPUT || pIn->Direction() != PINDIR_INPUT) {
        return VFW_E_INVALID_DIRECTION;
    }
    // Each pin has at most one peer. Because this is checked before the running state, an
    // already-connected pin reports that even while the graph runs.
    if (pOut->Peer() != nullptr || pIn->Peer() != nullptr) {
        return VFW_E_ALREADY_CONNECTED;
    }
    if (m_bRunning) {
        return VFW_E_NOT_STOPPED;
    }
    // A filter is never connected to itself.
    if (&pOut->Owner() == &pIn->Owner()) {
        return VFW_E_CANNOT_CONNECT;
    }
    return com::GuardComCall([&] { return ConnectImpl(*pOut, *pIn); });
}

HRESULT CGraph::ConnectImpl(CPin& out, CPin& in) {
    // A source's output always goes through a decode chain. The chain is opened before the input
    // is asked, because the input decides on the decoded picture size it reports.
    if (auto* pSource = dynamic_cast<CSourceFilter*>(&out.Owner())) {
        // Compressed video: a decoder and a converter go in between.
        auto pChain = std::make_unique<CDecodeChain>(out, pSource->StreamOf(out));
        const HRESULT hr = pChain->Open(*pSource);
        if (FAILED(hr)) {
            // Any failure other than running out of memory is reported as VFW_E_CANNOT_CONNECT.
            return hr == E_OUTOFMEMORY ? hr : VFW_E_CANNOT_CONNECT;
        }
        if (!in.Owner().AcceptsInput(in, pChain->Format())) {
            return VFW_E_CANNOT_CONNECT;
        }
        // Reserving before the pins are linked means the push_back at the end cannot throw and
        // leave a half-made connection.
        m_apChains.reserve(m_apChains.size() + 1);
        pChain->SetInput(&in);
        out.SetPeer(&in);
        in.SetPeer(&out);
        in.Owner().OnInputConnected(in, pChain->Format());
        m_apChains.push_back(std::move(pChain));
        return S_OK;
    }
    // Other outputs report their own format; the default GetOutputFormat refuses with
    // VFW_E_CANNOT_CONNECT.
    SVideoFormat format;
    const HRESULT hr = out.Owner().GetOutputFormat(out, &format);
    if (FAILED(hr)) {
        return hr;
    }
    // Nothing converts 24-bit RGB into another type here.
    if (!in.Owner().AcceptsInput(in, format)) {
        return VFW_E_CANNOT_CONNECT;
    }
    out.SetPeer(&in);
    in.SetPeer(&out);
    in.Owner().OnInputConnected(in, format);
    return S_OK;
}

HRESULT CGraph::Run() {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::Run, &fault)) {
        return fault.hr;
    }
    // Run on a running graph does nothing and succeeds.
    if (m_bRunning) {
        return S_OK;
    }
    return com::GuardComCall([&] {
        // A negative stop position means the streams run to the end.
        const REFERENCE_TIME llStop = m_llStop < 0 ? INT64_MAX : m_llStop;
        std::vector<std::unique_ptr<CStreamer>> apStreamers;
        for (CFilter* pFilter : m_apFilters) {
            auto* pSource = dynamic_cast<CSourceFilter*>(pFilter);
            if (pSource == nullptr) {
                continue;
            }
            // Only chains whose source pin belongs to this source go to its streamer. A source
            // with no connected output gets no streamer, and StartReading is not called for it.
            std::vector<CDecodeChain*> apChains;
            for (const auto& pChain : m_apChains) {
                if (&pChain->SourcePin().Owner() == pSource) {
                    apChains.push_back(pChain.get());
                }
            }
            if (!apChains.empty()) {
                apStreamers.push_back(std::make_unique<CStreamer>(pSource->Format(), pSource->File(),
                                                                  std::move(apChains), m_llStart, llStop, m_bClock,
                                                                  pSource->StartReading()));
            }
        }
        // Published before the first thread starts: a callback may call Stop from its first frame.
        m_apStreamers = std::move(apStreamers);
        // If this flag is set but there are no streamers at all, the graph counts as running with
        // nothing to wait for.
        m_bRunning = true;
        for (auto& pStreamer : m_apStreamers) {
            const HRESULT hr = pStreamer->Start();
            // If one streamer fails to start, StopStreaming stops and clears all of them,
            // including those not yet started, and the graph is stopped again.
            if (FAILED(hr)) {
                StopStreaming(); // joins those already started
                return hr;
            }
        }
        return S_OK;
    });
}

HRESULT CGraph::Stop() {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::Stop, &fault)) {
        return fault.hr;
    }
    return com::GuardComCall([&] {
        // A Stop from a callback only signals the streams to end; m_apStreamers and m_bRunning
        // stay as they are, so the graph still counts as running until a Stop from another thread.
        for (auto& pStreamer : m_apStreamers) {
            if (pStreamer->OnStreamingThread()) {
                // Joining from inside a callback would wait for itself: ask the streams to end
                // and leave the join to a Stop from another thread.
                for (auto& pOther : m_apStreamers) {
                    pOther->Stop();
                }
                return VFW_E_WRONG_STATE;
            }
        }
        StopStreaming();
        return S_OK;
    });
}

// Shared by Stop, a failed Run and the destructor. With no streamers it only clears the running
// flag.
void CGraph::StopStreaming() {
    for (auto& pStreamer : m_apStreamers) {
        pStreamer->Stop();
    }
    m_apStreamers.clear();
    m_bRunning = false;
}

HRESULT CGraph::WaitForCompletion(long msTimeout, long* pEvCode) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::WaitForCompletion, &fault)) {
        return fault.hr;
    }
    if (pEvCode == nullptr) {
        return E_POINTER;
    }
    *pEvCode = 0;
    // Waiting on a stopped graph fails rather than returning at once.
    if (!m_bRunning) {
        return VFW_E_WRONG_STATE;
    }
    return com::GuardComCall([&] { return WaitForStreams(msTimeout, pEvCode); });
}

HRESULT CGraph::WaitForStreams(long msTimeout, long* pEvCode) {
    // Any negative timeout waits without limit.
    const bool bForever = msTimeout < 0; // INFINITE
    // One deadline covers all streamers, so a 500 ms timeout is shared by them rather than given
    // to each, and a timeout of 0 checks each one once.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(bForever ? 0 : msTimeout);
    long nCode = EC_COMPLETE;
    for (auto& pStreamer : m_apStreamers) {
        long nStreamCode = 0;
        // When waiting without limit, each wait is renewed in one-hour steps until the streamer
        // ends.
        while (!pStreamer->WaitUntil(bForever ? Clock::now() + std::chrono::hours(1) : deadline, &nStreamCode)) {
            if (!bForever) {
                // On a timeout *pEvCode stays 0, even if earlier streamers had already finished.
                return E_ABORT;
            }
        }
        // The result is EC_COMPLETE only when every stream completed, or when there are no
        // streamers. Otherwise the last code that is not EC_COMPLETE wins: codes COMPLETE,
        // ERRORABORT, COMPLETE give EC_ERRORABORT.
        if (nStreamCode != EC_COMPLETE) {
            nCode = nStreamCode;
        }
    }
    *pEvCode = nCode;
    return S_OK;
}

HRESULT CGraph::SetDefaultSyncSource() {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::SetDefaultSyncSource, &fault)) {
        return fault.hr;
    }
    // Only the flag is recorded; Run passes m_bClock to each streamer it creates.
    m_bClock.store(true, std::memory_order_relaxed);
    return S_OK;
}

HRESULT CGraph::SetSyncSource(IReferenceClock* pClock) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::SetSyncSource, &fault)) {
        return fault.hr;
    }
    // Only NULL, meaning no clock, is accepted; any supplied clock gives E_NOTIMPL.
    if (pClock != nullptr) {
        return E_NOTIMPL;
    }
    m_bClock.store(false, std::memory_order_relaxed);
    return S_OK;
}

HRESULT CGraph::SetTimeFormat(const GUID* pFormat) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::SetTimeFormat, &fault)) {
        return fault.hr;
    }
    if (pFormat == nullptr) {
        return E_POINTER;
    }
    // Only media time in 100 ns units is offered.
    return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : E_NOTIMPL;
}

// Takes the longest duration over all sources, converted from AV_TIME_BASE microseconds to 100 ns
// units, so 2500000 becomes 25000000. The result is -1 when no source knows its length.
REFERENCE_TIME CGraph::Duration() const {
    REFERENCE_TIME llDuration = -1;
    for (CFilter* pFilter : m_apFilters) {
        auto* pSource = dynamic_cast<CSourceFilter*>(pFilter);
        if (pSource != nullptr && pSource->Format()->duration != AV_NOPTS_VALUE) {
            llDuration = std::max<REFERENCE_TIME>(
                llDuration, av_rescale_q(pSource->Format()->duration, AV_TIME_BASE_Q, AVRational{1, 10000000}));
        }
    }
    return llDuration;
}

HRESULT CGraph::GetDuration(LONGLONG* pDuration) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::GetDuration, &fault)) {
        return fault.hr;
    }
    if (pDuration == nullptr) {
        return E_POINTER;
    }
    const REFERENCE_TIME llDuration = Duration();
    if (llDuration < 0) {
        return E_NOTIMPL; // nothing in the graph knows its length
    }
    *pDuration = llDuration;
    return S_OK;
}

HRESULT CGraph::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::SetPositions, &fault)) {
        return fault.hr;
    }
    // Only the low two bits are compared, so flags such as AM_SEEKING_ReturnTime set beside the
    // kind are accepted but have no effect.
    const DWORD dwCurrent = dwCurrentFlags & kPositioningMask;
    const DWORD dwStop = dwStopFlags & kPositioningMask;
    // Relative and incremental positioning are not offered.
    if ((dwCurrent != AM_SEEKING_NoPositioning && dwCurrent != AM_SEEKING_AbsolutePositioning) ||
        (dwStop != AM_SEEKING_NoPositioning && dwStop != AM_SEEKING_AbsolutePositioning)) {
        return E_NOTIMPL;
    }
    if ((dwCurrent != AM_SEEKING_NoPositioning && pCurrent == nullptr) ||
        (dwStop != AM_SEEKING_NoPositioning && pStop == nullptr)) {
        return E_POINTER;
    }
    // The flags and pointers are checked before the running state, and the values only after it.
    if (m_bRunning) {
        return VFW_E_NOT_STOPPED;
    }
    // Negative positions are refused; a stop position before the start is not checked here.
    if ((dwCurrent != AM_SEEKING_NoPositioning && *pCurrent < 0) ||
        (dwStop != AM_SEEKING_NoPositioning && *pStop < 0)) {
        return E_INVALIDARG;
    }
    // A bound given with NoPositioning keeps its earlier value. The positions take effect at the
    // next Run.
    if (dwCurrent != AM_SEEKING_NoPositioning) {
        m_llStart = *pCurrent;
    }
    if (dwStop != AM_SEEKING_NoPositioning) {
        m_llStop = *pStop;
    }
    return S_OK;
}

} // namespace korlan::dshow
#endif // _WIN32
