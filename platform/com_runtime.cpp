#ifndef _WIN32
#include <stdlib.h>

#include "platform/com_base.h"
#include "platform/dshow_fault_injection.h"
#include "platform/dshow_filter.h"

namespace {

// COM state is per thread, as on the platform: a count of successful initialisations and the
// threading model chosen by the first.
struct SThreadComState {
    int nInits = 0;
    DWORD dwModel = 0;
};
thread_local SThreadComState t_ComState;

constexpr DWORD kThreadingMask = COINIT_APARTMENTTHREADED;

} // namespace

HRESULT CoInitializeEx(void* /*pvReserved*/, DWORD dwCoInit) {
    const DWORD dwModel = dwCoInit & kThreadingMask;
    if (t_ComState.nInits > 0) {
        if (t_ComState.dwModel != dwModel) {
            return RPC_E_CHANGED_MODE;
        }
        ++t_ComState.nInits;
        return S_FALSE;
    }
    t_ComState.nInits = 1;
    t_ComState.dwModel = dwModel;
    return S_OK;
}

void CoUninitialize() {
    if (t_ComState.nInits > 0) {
        --t_ComState.nInits;
    }
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
    using namespace korlan::dshow;
    SInjectedFault fault;
    if (TakeInjectedFault(EComOperation::CoCreateInstance, rclsid, &fault)) {
        return FailHandOut(fault, ppv);
    }
    if (ppv == nullptr) {
        return E_INVALIDARG;
    }
    *ppv = nullptr;
    if (t_ComState.nInits == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (pUnkOuter != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG; // every class here is an in-process one
    }
    return CreateDirectShowObject(rclsid, riid, ppv);
}

void* CoTaskMemAlloc(size_t cb) { return malloc(cb == 0 ? 1 : cb); }

void CoTaskMemFree(void* pv) { free(pv); }

#endif // _WIN32
