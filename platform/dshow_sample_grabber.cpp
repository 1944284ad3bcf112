/*
 * Implements the sample grabber filter on non-Windows builds. Each of the four ISampleGrabber
 * methods first asks TakeInjectedFault whether a test wants it to fail with a chosen result.
 * SetMediaType stores the GUIDs that AcceptsInput later checks during connection, and
 * OnInputConnected records the format that GetConnectedMediaType and GetOutputFormat report. On
 * the streaming thread, Receive hands each frame to the registered callback's BufferCB and then
 * passes it to the filter behind the output pin. The callback pointer is shared with SetCallback
 * under m_CallbackMutex, and the grabber holds its own reference to it.
 */
#ifndef _WIN32
#include "platform/dshow_sample_grabber.h"

#include "platform/dshow_fault_injection.h"

namespace korlan::dshow {

// Drops the reference that SetCallback took on the last registered callback.
CSampleGrabber::~CSampleGrabber() {
    if (m_pCallback != nullptr) {
        m_pCallback->Release();
    }
}

HRESULT CSampleGrabber::QueryInterfaceImpl(REFIID riid, void** ppv) {
    if (ppv != nullptr && riid == IID_ISampleGrabber) {
        return com::HandOut(static_cast<ISampleGrabber*>(this), ppv);
    }
    return CFilter::QueryInterfaceImpl(riid, ppv);
}

HRESULT CSampleGrabber::SetMediaType(const AM_MEDIA_TYPE* pType) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::SetMediaType, &fault)) {
        return fault.hr;
    }
    if (pType == nullptr) {
        return E_POINTER;
    }
    m_RequiredMajor = pType->majortype;
    m_RequiredSub = pType->subtype;
    m_RequiredFormat = pType->formattype;
    return S_OK;
}

HRESULT CSampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* pType) {
    SInjectedFault fault;
    // Only a ReturnCode fault returns at once; any other kind lets the real media type be built
    // and then spoils it, returning fault.hr.
    const bool bFault = TakeInjectedFault(EComOperation::GetConnectedMediaType, &fault);
    if (bFault && fault.eKind == EFaultKind::ReturnCode) {
        return fault.hr;
    }
    if (pType == nullptr) {
        return E_POINTER;
    }
    if (m_Input.Peer() == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    // The media type is built from the format recorded at connection, never from the required
    // GUIDs.
    const HRESULT hr = MakeRgb24MediaType(m_Connected, pType);
    // Without a fault this is the normal result; with one, the built type is altered below.
    if (FAILED(hr) || !bFault) {
        return hr;
    }
    switch (fault.eKind) {
        case EFaultKind::WrongFormatType: pType->formattype = GUID_NULL; break;
        case EFaultKind::ShortFormatBlock: pType->cbFormat = sizeof(VIDEOINFOHEADER) / 2; break;
        case EFaultKind::WithUnknown:
            // The caller receives pUnk with a reference of its own, taken on the next line.
            pType->pUnk = static_cast<ISampleGrabber*>(this);
            pType->pUnk->AddRef();
            break;
        default: break;
    }
    return fault.hr;
}

HRESULT CSampleGrabber::SetBufferSamples(BOOL BufferThem) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::SetBufferSamples, &fault)) {
        return fault.hr;
    }
    m_bBufferSamples = BufferThem;
    return S_OK;
}

HRESULT CSampleGrabber::SetCallback(ISampleGrabberCB* pCallback, long WhichMethodToCallback) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::SetCallback, &fault)) {
        return fault.hr;
    }
    // 0 selects SampleCB and 1 selects BufferCB; any other value is rejected before the callback
    // is touched.
    if (WhichMethodToCallback != 0 && WhichMethodToCallback != 1) {
        return E_INVALIDARG;
    }
    // Frames here are plain buffers, never media samples: only BufferCB delivery exists.
    if (pCallback != nullptr && WhichMethodToCallback == 0) {
        return E_NOTIMPL;
    }
    // The new callback is referenced before the swap, and the old one is released after the lock
    // is dropped, so no callback code runs while the mutex is held.
    if (pCallback != nullptr) {
        pCallback->AddRef();
    }
    ISampleGrabberCB* pOld = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_CallbackMutex);
        pOld = m_pCallback;
        m_pCallback = pCallback;
    }
    if (pOld != nullptr) {
        pOld->Release();
    }
    return S_OK;
}

bool CSampleGrabber::AcceptsInput(const CPin& in, const SVideoFormat& /*format*/) const {
    // Every frame offered here is 24-bit RGB video described by a VIDEOINFOHEADER.
    return &in == &m_Input && (m_RequiredMajor == GUID_NULL || m_RequiredMajor == MEDIATYPE_Video) &&
           (m_RequiredSub == GUID_NULL || m_RequiredSub == MEDIASUBTYPE_RGB24) &&
           (m_RequiredFormat == GUID_NULL || m_RequiredFormat == FORMAT_VideoInfo);
}

void CSampleGrabber::OnInputConnected(CPin& /*in*/, const SVideoFormat& format) { m_Connected = format; }

HRESULT CSampleGrabber::GetOutputFormat(const CPin& out, SVideoFormat* pFormat) const {
    if (&out != &m_Output) {
        return VFW_E_INVALID_DIRECTION;
    }
    // The output carries exactly the connected input format, so it has none until the input pin
    // has a peer.
    if (m_Input.Peer() == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    *pFormat = m_Connected;
    return S_OK;
}

void CSampleGrabber::Receive(CPin& /*in*/, const SSample& sample) {
    // Takes its own reference under the lock, so a concurrent SetCallback cannot release the
    // callback while BufferCB is running.
    ISampleGrabberCB* pCallback = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_CallbackMutex);
        pCallback = m_pCallback;
        if (pCallback != nullptr) {
            pCallback->AddRef();
        }
    }
    if (pCallback != nullptr) {
        try {
            pCallback->BufferCB(sample.dTime, sample.pBuffer, sample.nLength);
        } catch (...) {
            // a callback's exception must not end the streaming thread
        }
        pCallback->Release();
    }
    // The frame is forwarded whether or not a callback is set, and only after BufferCB has
    // returned.
    if (CPin* pNext = m_Output.Peer()) {
        pNext->Owner().Receive(*pNext, sample);
    }
}

} // namespace korlan::dshow
#endif // _WIN32
