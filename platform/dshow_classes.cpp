#ifndef _WIN32
#include "platform/dshow_filter.h"
#include "platform/dshow_graph.h"
#include "platform/dshow_null_renderer.h"
#include "platform/dshow_sample_grabber.h"

namespace korlan::dshow {
namespace {

// Hands out riid of a new object; the object is freed when it has no such interface.
template <class TObject>
HRESULT CreateAndQuery(REFIID riid, void** ppv) {
    auto* pObject = new TObject();
    pObject->AddRefObject();
    const HRESULT hr = pObject->QueryInterfaceImpl(riid, ppv);
    pObject->ReleaseObject();
    return hr;
}

} // namespace

HRESULT CreateDirectShowObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return com::GuardComCall([&] {
        if (rclsid == CLSID_FilterGraph) {
            return CreateAndQuery<CGraph>(riid, ppv);
        }
        if (rclsid == CLSID_SampleGrabber) {
            return CreateAndQuery<CSampleGrabber>(riid, ppv);
        }
        if (rclsid == CLSID_NullRenderer) {
            return CreateAndQuery<CNullRenderer>(riid, ppv);
        }
        return REGDB_E_CLASSNOTREG;
    });
}

} // namespace korlan::dshow
#endif // _WIN32
