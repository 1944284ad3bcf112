// COM initialisation for callers of SignVideoCalc.
//
// SignVideoCalc builds a DirectShow filter graph, so COM must be initialised on the calling
// thread first, and uninitialised once per successful initialisation when the thread is done:
//
//     if (SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED))) { ... SignVideoCalc ...; CoUninitialize(); }
//
// On Windows this is the system's COM library (link ole32). Elsewhere the same two functions
// come from libKorlanCom, which libKorlan itself links; link it too (-lKorlanCom).
#pragma once

#ifdef _WIN32

#include <objbase.h>

#else // !_WIN32

#include <stdint.h>

#define KORLAN_COM_API __attribute__((visibility("default")))

typedef int32_t HRESULT;

#define SUCCEEDED(hr)      (((HRESULT)(hr)) >= 0)
#define FAILED(hr)         (((HRESULT)(hr)) < 0)

// CoInitializeEx: initialised now, already initialised on this thread, already initialised
// with the other threading model (not counted: no CoUninitialize for it).
#define S_OK               ((HRESULT)0)
#define S_FALSE            ((HRESULT)1)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106u)

// The platform's flags and values. Only the threading model matters here; the other two flags
// are accepted and have no effect.
typedef enum tagCOINIT {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

#ifdef __cplusplus
extern "C" {
#endif

// pvReserved must be NULL; dwCoInit is a COINIT threading model, optionally with flags.
KORLAN_COM_API HRESULT CoInitializeEx(void* pvReserved, uint32_t dwCoInit);
KORLAN_COM_API void CoUninitialize(void);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // _WIN32
