// Pins, pin enumerators and the base of this library's filters (other platforms only).
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/com_object.h"
#include "platform/dshow.h"

namespace korlan::dshow {

class CFilter;
class CGraph;

// The one type that flows between filters after a decoder: 24-bit RGB frames as bottom-up
// DIBs whose rows are padded to a multiple of 4 bytes.
struct SVideoFormat {
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    REFERENCE_TIME llAvgTimePerFrame = 0;

    int32_t RowStep() const { return (nWidth * 3 + 3) & ~3; }
    uint32_t ImageSize() const { return static_cast<uint32_t>(RowStep()) * static_cast<uint32_t>(nHeight); }
};

// Fills *pType with the type of a frame of this format; the format block comes from
// CoTaskMemAlloc. Returns E_OUTOFMEMORY when it cannot be allocated.
HRESULT MakeRgb24MediaType(const SVideoFormat& format, AM_MEDIA_TYPE* pType);

struct SSample {
    double dTime; // seconds from the start of the file
    BYTE* pBuffer;
    long nLength;
};

// A pin lives inside its filter and shares the filter's reference count.
class CPin final : public IPin {
public:
    CPin(CFilter& owner, PIN_DIRECTION eDirection) : m_Owner(owner), m_eDirection(eDirection) {}
    CPin(const CPin&) = delete;
    CPin& operator=(const CPin&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* pPinDir) override;

    CFilter& Owner() const { return m_Owner; }
    PIN_DIRECTION Direction() const { return m_eDirection; }
    CPin* Peer() const { return m_pPeer; }
    void SetPeer(CPin* pPeer) { m_pPeer = pPeer; }

private:
    CFilter& m_Owner;
    const PIN_DIRECTION m_eDirection;
    CPin* m_pPeer = nullptr; // set and cleared by the graph only
};

class CFilter : public IBaseFilter, public com::CRefCounted {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefObject(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseObject(); }
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** ppEnum) override;

    // QueryInterface without fault injection, for the layer's own use.
    virtual HRESULT QueryInterfaceImpl(REFIID riid, void** ppv);

    virtual size_t PinCount() const = 0;
    virtual CPin& PinAt(size_t nIndex) = 0;

    CGraph* Graph() const { return m_pGraph; }
    void SetGraph(CGraph* pGraph) { m_pGraph = pGraph; }

    // Connection negotiation, called by the graph while it is stopped.
    virtual bool AcceptsInput(const CPin& /*in*/, const SVideoFormat& /*format*/) const { return false; }
    virtual void OnInputConnected(CPin& /*in*/, const SVideoFormat& /*format*/) {}
    virtual void OnInputDisconnected(CPin& /*in*/) {}
    // The format an output pin delivers, for filters that pass frames on.
    virtual HRESULT GetOutputFormat(const CPin& /*out*/, SVideoFormat* /*pFormat*/) const {
        return VFW_E_CANNOT_CONNECT;
    }

    // A frame arriving at an input pin, on the streaming thread.
    virtual void Receive(CPin& /*in*/, const SSample& /*sample*/) {}

protected:
    CFilter() = default;

private:
    CGraph* m_pGraph = nullptr; // not referenced: the graph holds its filters, not the reverse
};

// Creates the objects that CoCreateInstance knows, referenced through riid.
HRESULT CreateDirectShowObject(REFCLSID rclsid, REFIID riid, void** ppv);

} // namespace korlan::dshow
