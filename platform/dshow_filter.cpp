/*
 * Implements the COM surface shared by this layer's filters and pins. Pins forward reference
 * counting to their owning filter, and filters answer IUnknown and IBaseFilter. EnumPins hands out
 * a CEnumPins that copies the pin list when created and holds a filter reference until it is
 * destroyed. MakeRgb24MediaType builds the AM_MEDIA_TYPE for the one RGB24 frame format. Each
 * public COM method first asks the fault table whether this call must fail.
 */
#ifndef _WIN32
#include "platform/dshow_filter.h"

#include <string.h>

#include "platform/dshow_fault_injection.h"

namespace korlan::dshow {
namespace {

// Enumerates a snapshot of a filter's pins; keeps the filter alive while it exists.
class CEnumPins final : public IEnumPins, public com::CRefCounted {
public:
    // The pins are stored as plain pointers without references of their own: they live inside
    // m_Filter, which the AddRef below keeps alive for as long as this enumerator exists.
    explicit CEnumPins(CFilter& filter) : m_Filter(filter) {
        for (size_t i = 0; i < filter.PinCount(); ++i) {
            m_apPins.push_back(&filter.PinAt(i));
        }
        m_Filter.AddRef(); // last: nothing after it can throw
    }
    ~CEnumPins() override { m_Filter.Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        HRESULT hrFault;
        if (TakeQueryInterfaceFault(riid, ppv, &hrFault)) {
            return hrFault;
        }
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IEnumPins) {
            return com::HandOut(static_cast<IEnumPins*>(this), ppv);
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefObject(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseObject(); }

    HRESULT STDMETHODCALLTYPE Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override {
        SInjectedFault fault;
        if (TakeInjectedFault(EComOperation::EnumPinsNext, &fault)) {
            // A NullInterface fault reports one fetched pin that is NULL together with the fault's
            // success code, so callers meet a bad pin inside a successful result.
            if (fault.eKind == EFaultKind::NullInterface && ppPins != nullptr && cPins > 0) {
                ppPins[0] = nullptr;
                if (pcFetched != nullptr) {
                    *pcFetched = 1;
                }
            }
            return fault.hr;
        }
        // As in COM, pcFetched may be NULL only when exactly one pin is asked for.
        if (ppPins == nullptr || (pcFetched == nullptr && cPins != 1)) {
            return E_POINTER;
        }
        ULONG nFetched = 0;
        // Each pin handed out is AddRef'd, which raises the filter's count because pins share it.
        // Asking for 3 pins when 2 remain fetches 2 and returns S_FALSE; once the snapshot is used
        // up, every call fetches 0.
        while (nFetched < cPins && m_nNext < m_apPins.size()) {
            IPin* pPin = m_apPins[m_nNext++];
            pPin->AddRef();
            ppPins[nFetched++] = pPin;
        }
        if (pcFetched != nullptr) {
            *pcFetched = nFetched;
        }
        return nFetched == cPins ? S_OK : S_FALSE;
    }

private:
    CFilter& m_Filter;
    std::vector<CPin*> m_apPins;
    size_t m_nNext = 0;
};

} // namespace

HRESULT MakeRgb24MediaType(const SVideoFormat& format, AM_MEDIA_TYPE* pType) {
    auto* pVih = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
    if (pVih == nullptr) {
        return E_OUTOFMEMORY;
    }
    memset(pVih, 0, sizeof(*pVih));
    const uint32_t nImageSize = format.ImageSize();
    pVih->rcSource = {0, 0, format.nWidth, format.nHeight};
    pVih->rcTarget = pVih->rcSource;
    pVih->AvgTimePerFrame = format.llAvgTimePerFrame;
    // Bits per frame times frames per second, with frame time in 100 ns units. A 640x480 frame has
    // rows of 1920 bytes, so it is 921600 bytes; at 400000 per frame that gives
    // 921600*8*10000000/400000 = 184320000.
    if (format.llAvgTimePerFrame > 0) {
        pVih->dwBitRate = static_cast<DWORD>(static_cast<double>(nImageSize) * 8.0 * 10000000.0 /
                                             static_cast<double>(format.llAvgTimePerFrame));
    }
    BITMAPINFOHEADER& bih = pVih->bmiHeader;
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = format.nWidth;
    bih.biHeight = format.nHeight; // positive: bottom-up
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    bih.biSizeImage = nImageSize;

    memset(pType, 0, sizeof(*pType));
    pType->majortype = MEDIATYPE_Video;
    pType->subtype = MEDIASUBTYPE_RGB24;
    pType->bFixedSizeSamples = TRUE;
    pType->bTemporalCompression = FALSE;
    pType->lSampleSize = nImageSize;
    pType->formattype = FORMAT_VideoInfo;
    pType->pUnk = nullptr;
    pType->cbFormat = sizeof(VIDEOINFOHEADER);
    pType->pbFormat = reinterpret_cast<BYTE*>(pVih);
    return S_OK;
}

HRESULT CPin::QueryInterface(REFIID riid, void** ppv) {
    HRESULT hrFault;
    if (TakeQueryInterfaceFault(riid, ppv, &hrFault)) {
        return hrFault;
    }
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IPin) {
        return com::HandOut(static_cast<IPin*>(this), ppv);
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// A pin has no count of its own: referencing a pin keeps its whole filter alive, and the count
// returned is the filter's.
ULONG CPin::AddRef() { return m_Owner.AddRef(); }

ULONG CPin::Release() { return m_Owner.Release(); }

HRESULT CPin::QueryDirection(PIN_DIRECTION* pPinDir) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::QueryDirection, &fault)) {
        return fault.hr;
    }
    if (pPinDir == nullptr) {
        return E_POINTER;
    }
    *pPinDir = m_eDirection;
    return S_OK;
}

// Faults are checked only on this public path; the layer's own lookups call QueryInterfaceImpl
// directly, so they never consume an injected QueryInterface fault.
HRESULT CFilter::QueryInterface(REFIID riid, void** ppv) {
    HRESULT hrFault;
    if (TakeQueryInterfaceFault(riid, ppv, &hrFault)) {
        return hrFault;
    }
    return QueryInterfaceImpl(riid, ppv);
}

HRESULT CFilter::QueryInterfaceImpl(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IBaseFilter) {
        return com::HandOut(static_cast<IBaseFilter*>(this), ppv);
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT CFilter::EnumPins(IEnumPins** ppEnum) {
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::EnumPins, &fault)) {
        return FailHandOut(fault, ppEnum);
    }
    if (ppEnum == nullptr) {
        return E_POINTER;
    }
    // *ppEnum is cleared before the enumerator is built, so it is NULL if building it throws.
    return com::GuardComCall([&] {
        *ppEnum = nullptr;
        auto* pEnum = new CEnumPins(*this);
        return com::HandOut(static_cast<IEnumPins*>(pEnum), reinterpret_cast<void**>(ppEnum));
    });
}

} // namespace korlan::dshow
#endif // _WIN32
