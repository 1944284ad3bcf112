// The filter graph manager: holds the filters, joins pins (inserting a decoder and converter
// behind compressed video), and runs, seeks and reports completion.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/dshow_decoder.h"
#include "platform/dshow_filter.h"
#include "platform/dshow_streaming.h"

namespace korlan::dshow {

class CGraph final : public IGraphBuilder,
                     public IMediaControl,
                     public IMediaEventEx,
                     public IMediaFilter,
                     public IMediaSeeking,
                     public com::CRefCounted {
public:
    CGraph() = default;
    ~CGraph() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefObject(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseObject(); }
    HRESULT QueryInterfaceImpl(REFIID riid, void** ppv);

    // IFilterGraph, IGraphBuilder. Filter names are accepted and not kept.
    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override;
    HRESULT STDMETHODCALLTYPE Connect(IPin* ppinOut, IPin* ppinIn) override;
    HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName,
                                              IBaseFilter** ppFilter) override;
    // IMediaControl. Each Run after a Stop plays again from the start position. Stop called
    // from a grabber callback only asks the stream to end. The last reference to the graph must
    // not be released from a callback.
    HRESULT STDMETHODCALLTYPE Run() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    // IMediaEventEx
    HRESULT STDMETHODCALLTYPE WaitForCompletion(long msTimeout, long* pEvCode) override;
    // IMediaFilter. Only NULL, no clock, is accepted: this graph has no clock objects.
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* pClock) override;
    // IMediaSeeking. Positions take effect at the next Run.
    HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* pFormat) override;
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* pDuration) override;
    HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                           DWORD dwStopFlags) override;

private:
    HRESULT AddFilterImpl(CFilter* pFilter);
    HRESULT ConnectImpl(CPin& out, CPin& in);
    void StopStreaming();
    HRESULT WaitForStreams(long msTimeout, long* pEvCode);
    REFERENCE_TIME Duration() const;

    std::vector<CFilter*> m_apFilters; // referenced
    std::vector<std::unique_ptr<CDecodeChain>> m_apChains;
    std::vector<std::unique_ptr<CStreamer>> m_apStreamers; // one per source while running
    bool m_bRunning = false;                               // from Run to Stop, also after the stream has completed
    std::atomic<bool> m_bClock{true};
    REFERENCE_TIME m_llStart = 0;
    REFERENCE_TIME m_llStop = -1; // below zero: the duration
};

} // namespace korlan::dshow
