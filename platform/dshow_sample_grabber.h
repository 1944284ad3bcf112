// The sample grabber: passes frames through from its input pin to its output pin and hands
// each one to the registered callback on the way.
#pragma once

#include <mutex>

#include "platform/dshow_filter.h"

namespace korlan::dshow {

class CSampleGrabber final : public CFilter, public ISampleGrabber {
public:
    CSampleGrabber() : m_Input(*this, PINDIR_INPUT), m_Output(*this, PINDIR_OUTPUT) {}
    ~CSampleGrabber() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return CFilter::QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return CFilter::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CFilter::Release(); }
    HRESULT QueryInterfaceImpl(REFIID riid, void** ppv) override;

    HRESULT STDMETHODCALLTYPE SetMediaType(const AM_MEDIA_TYPE* pType) override;
    HRESULT STDMETHODCALLTYPE GetConnectedMediaType(AM_MEDIA_TYPE* pType) override;
    HRESULT STDMETHODCALLTYPE SetBufferSamples(BOOL BufferThem) override;
    HRESULT STDMETHODCALLTYPE SetCallback(ISampleGrabberCB* pCallback, long WhichMethodToCallback) override;

    size_t PinCount() const override { return 2; }
    CPin& PinAt(size_t nIndex) override { return nIndex == 0 ? m_Input : m_Output; }
    bool AcceptsInput(const CPin& in, const SVideoFormat& format) const override;
    void OnInputConnected(CPin& in, const SVideoFormat& format) override;
    HRESULT GetOutputFormat(const CPin& out, SVideoFormat* pFormat) const override;
    void Receive(CPin& in, const SSample& sample) override;

private:
    CPin m_Input;
    CPin m_Output;
    // GUID_NULL in a member accepts any value there, as before SetMediaType.
    GUID m_RequiredMajor = GUID_NULL;
    GUID m_RequiredSub = GUID_NULL;
    GUID m_RequiredFormat = GUID_NULL;
    SVideoFormat m_Connected;
    std::mutex m_CallbackMutex; // SetCallback may race with the streaming thread
    ISampleGrabberCB* m_pCallback = nullptr;
    // This layer has no read-back of buffered samples, so the flag is only recorded.
    BOOL m_bBufferSamples = FALSE;
};

} // namespace korlan::dshow
