// Test-only failure injection for the DirectShow layer of other platforms. A fault names an
// operation (and optionally the class or interface identifier it is called with); the next
// matching call after nSkip others fails as the fault says, once. Inert while no fault is set.
#pragma once

#include "platform/dshow.h"

namespace korlan::dshow {

enum class EComOperation {
    CoCreateInstance, // guid: the class identifier
    QueryInterface,   // guid: the interface identifier asked for
    AddFilter,
    SetMediaType,
    AddSourceFilter,
    EnumPins,
    EnumPinsNext,
    QueryDirection,
    Connect,
    SetBufferSamples,
    SetCallback,
    SetSyncSource,
    GetConnectedMediaType,
    SetTimeFormat,
    GetDuration,
    SetPositions,
    Run,
    WaitForCompletion,
    Stop,
    SetDefaultSyncSource,
    Decode, // one packet on the streaming thread: the stream ends with EC_ERRORABORT
};

enum class EFaultKind {
    ReturnCode,       // return hr without doing the operation
    NullInterface,    // return hr (a success code) with a NULL interface where one is handed out
    WrongFormatType,  // GetConnectedMediaType: a connected type whose formattype is not FORMAT_VideoInfo
    ShortFormatBlock, // GetConnectedMediaType: a format block too small for a VIDEOINFOHEADER
    WithUnknown,      // GetConnectedMediaType: the type also carries a referenced pUnk
};

struct SInjectedFault {
    EComOperation eOperation = EComOperation::CoCreateInstance;
    GUID guid = GUID_NULL; // GUID_NULL matches any identifier
    int nSkip = 0;         // matching calls let through before the fault fires
    EFaultKind eKind = EFaultKind::ReturnCode;
    HRESULT hr = E_FAIL;
};

void InjectFault(const SInjectedFault& fault);
void ClearInjectedFaults();

// For the layer's operations: true, and the fault removed, when this call must fail.
bool TakeInjectedFault(EComOperation eOperation, REFGUID guid, SInjectedFault* pFault);
inline bool TakeInjectedFault(EComOperation eOperation, SInjectedFault* pFault) {
    return TakeInjectedFault(eOperation, GUID_NULL, pFault);
}

// The result of a faulted operation that hands out an interface: NULL in *pp and the fault's code.
template <class TInterface>
HRESULT FailHandOut(const SInjectedFault& fault, TInterface** pp) {
    if (pp != nullptr) {
        *pp = nullptr;
    }
    return fault.hr;
}

// For QueryInterface: true, with the result in *phr, when an injected fault answers the call.
inline bool TakeQueryInterfaceFault(REFIID riid, void** ppv, HRESULT* phr) {
    SInjectedFault fault;
    if (!TakeInjectedFault(EComOperation::QueryInterface, riid, &fault)) {
        return false;
    }
    *phr = FailHandOut(fault, ppv);
    return true;
}

} // namespace korlan::dshow
