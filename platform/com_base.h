// The small part of COM that the DirectShow front end and its sample callback use.
//
// On Windows the platform's own headers supply every name. Elsewhere this header declares them
// with the same names, layouts and values, so that the same front-end code builds on both.
// Only the interfaces ISampleGrabberCB and the identifier IID_ISampleGrabberCB are ours on every
// platform: the platform's current headers no longer ship them.
#pragma once

// What a caller needs to initialise COM: HRESULT, its success codes, COINIT_*, CoInitializeEx.
#include "KorlanCom.h"

#ifdef _WIN32

#include <windows.h>
#include <objbase.h>

#else // !_WIN32

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "Korlan.h"

#define STDMETHODCALLTYPE

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG; // the platform's LONG is 32 bits wide
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef int32_t BOOL;
typedef KorlanChar16 WCHAR;
typedef const WCHAR* LPCWSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Status values, with the platform's documented numbers.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default; // objects end through Release, never through delete
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: rows bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the platform's bitmap header is 40 bytes");

constexpr DWORD BI_RGB = 0;

constexpr DWORD CLSCTX_INPROC_SERVER = 1;

// Exported by the COM library with CoInitializeEx and CoUninitialize (KorlanCom.h). COM is
// initialised per thread: every thread that creates objects calls CoInitializeEx first.
extern "C" {
KORLAN_COM_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                        void** ppv);
KORLAN_COM_API void* CoTaskMemAlloc(size_t cb);
KORLAN_COM_API void CoTaskMemFree(void* pv);
}

#endif // _WIN32

// Opaque here: the grabber is always told to call BufferCB, never SampleCB.
struct IMediaSample;

inline constexpr IID IID_ISampleGrabberCB = {
    0x0579154A, 0x2B53, 0x4994, {0xB0, 0xD0, 0xE7, 0x73, 0x14, 0x8E, 0xFF, 0x85}};

// The sample grabber's callback. In this library's own graph (other platforms) BufferCB
// receives, as SampleTime, the frame's media time in seconds counted from the start of the file
// (not from the seek position), and the frame as a bottom-up 24-bit DIB with rows padded to a
// multiple of 4 bytes; the callee may modify the buffer in place.
struct ISampleGrabberCB : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SampleCB(double SampleTime, IMediaSample* pSample) = 0;
    virtual HRESULT STDMETHODCALLTYPE BufferCB(double SampleTime, BYTE* pBuffer, long BufferLen) = 0;
};
