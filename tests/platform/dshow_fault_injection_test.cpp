// Injected failures: every operation the front end relies on can fail with a code, and those
// that hand out an interface can succeed with NULL instead.
#include <functional>

#include "dshow_test_support.h"

namespace korlan::test {
namespace {

using dshow::EComOperation;
using dshow::EFaultKind;
using dshow::SInjectedFault;

// The code every ReturnCode fault in these tests makes its operation return; each result is
// compared with it exactly, so a real failure from the operation would not pass for the injected
// one.
constexpr HRESULT kInjected = static_cast<HRESULT>(0x80041234u);

// Fills one fault and hands it to the platform layer. Where a test passes a guid, the fault is
// narrowed to that class or interface. nSkip is how many matching calls go through before it
// fires: with 1, the first NullRenderer creation below succeeds and the second fails.
void Inject(EComOperation eOperation, EFaultKind eKind, HRESULT hr, const GUID& guid = GUID_NULL, int nSkip = 0) {
    SInjectedFault fault;
    fault.eOperation = eOperation;
    fault.eKind = eKind;
    fault.hr = hr;
    fault.guid = guid;
    fault.nSkip = nSkip;
    dshow::InjectFault(fault);
}

// pszName becomes the test's name suffix. call performs eOperation on a built graph and returns
// its HRESULT. It must reach that operation on every run, because the test calls it twice.
struct SCodeCase {
    const char* pszName;
    EComOperation eOperation;
    std::function<HRESULT(SGrabberGraph&)> call;
};

class DshowInjectedCode : public ComTest, public ::testing::WithParamInterface<SCodeCase> {};

// The first call meets the fault and the second reaches the platform. So a fault is used up by the
// call it fires on. Stop at the end is for the cases that leave the graph running (Run,
// WaitForCompletion).
TEST_P(DshowInjectedCode, OperationReturnsTheInjectedCodeOnceThenWorks) {
    const SCodeCase& c = GetParam();
    SGrabberGraph graph;
    ASSERT_NO_FATAL_FAILURE(graph.Build("dshow_av.mp4", 1));
    Inject(c.eOperation, EFaultKind::ReturnCode, kInjected);
    EXPECT_EQ(kInjected, c.call(graph));
    EXPECT_TRUE(SUCCEEDED(c.call(graph))) << "a fault fires once";
    graph.pControl->Stop();
}

// Globals, because the case lambdas capture nothing. The window spans 0 to one second in 100-ns
// units. g_Callback must also outlive every graph whose grabber it is handed to.
LONGLONG g_llStart = 0;
LONGLONG g_llStop = 10000000;
CRecordingCallback g_Callback;

INSTANTIATE_TEST_SUITE_P(
    Operations, DshowInjectedCode,
    ::testing::Values(SCodeCase{"AddFilter", EComOperation::AddFilter,
                                [](SGrabberGraph& g) {
                                    // A new NullRenderer on each call, so the second AddFilter
                                    // adds a different filter rather than one already in the
                                    // graph; the creation result is not checked.
                                    ComPtr<IBaseFilter> pNull;
                                    CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                                     pNull.OutVoid());
                                    return g.pGraph->AddFilter(pNull.Get(), u"NullRenderer");
                                }},
                      SCodeCase{"SetMediaType", EComOperation::SetMediaType,
                                [](SGrabberGraph& g) {
                                    // Rgb24Request returns the type by value, and the local gives
                                    // SetMediaType an address to read.
                                    const AM_MEDIA_TYPE mt = Rgb24Request();
                                    return g.pGrabber->SetMediaType(&mt);
                                }},
                      SCodeCase{"QueryDirection", EComOperation::QueryDirection,
                                [](SGrabberGraph& g) {
                                    // PinAt's pointer is stored straight into the ComPtr's slot,
                                    // so the ComPtr releases it when the lambda returns.
                                    ComPtr<IPin> pPin;
                                    *pPin.Out() = PinAt(g.pNull.Get(), 0);
                                    PIN_DIRECTION eDirection;
                                    return pPin->QueryDirection(&eDirection);
                                }},
                      SCodeCase{"EnumPinsNext", EComOperation::EnumPinsNext,
                                [](SGrabberGraph& g) {
                                    // The enumerator comes from the null renderer, so Next has one
                                    // input pin to hand out.
                                    ComPtr<IEnumPins> pEnum;
                                    g.pNull->EnumPins(pEnum.Out());
                                    ComPtr<IPin> pPin;
                                    return pEnum->Next(1, pPin.Out(), nullptr);
                                }},
                      SCodeCase{"Connect", EComOperation::Connect,
                                [](SGrabberGraph& g) {
                                    // Build already joined source pin 1 to the grabber's input, so
                                    // an unfaulted Connect here meets an existing connection.
                                    ComPtr<IPin> pVideo, pIn;
                                    *pVideo.Out() = PinAt(g.pSource.Get(), 1);
                                    *pIn.Out() = PinAt(g.pGrabberFilter.Get(), 0);
                                    const HRESULT hr = g.pGraph->Connect(pVideo.Get(), pIn.Get());
                                    return hr == VFW_E_ALREADY_CONNECTED ? S_OK
                                                                         : hr; // the second call reaches the graph
                                }},
                      SCodeCase{"SetBufferSamples", EComOperation::SetBufferSamples,
                                [](SGrabberGraph& g) { return g.pGrabber->SetBufferSamples(FALSE); }},
                      SCodeCase{"SetCallback", EComOperation::SetCallback,
                                [](SGrabberGraph& g) { return g.pGrabber->SetCallback(&g_Callback, 1); }},
                      SCodeCase{"SetSyncSource", EComOperation::SetSyncSource,
                                [](SGrabberGraph& g) {
                                    // The clock is set through IMediaFilter, which is obtained
                                    // from the graph by QueryInterface; nullptr asks for no clock.
                                    ComPtr<IMediaFilter> pFilter;
                                    g.pGraph->QueryInterface(IID_IMediaFilter, pFilter.OutVoid());
                                    return pFilter->SetSyncSource(nullptr);
                                }},
                      SCodeCase{"GetConnectedMediaType", EComOperation::GetConnectedMediaType,
                                [](SGrabberGraph& g) {
                                    // Zeroed so pbFormat stays null if the call fails; the block
                                    // is freed either way, and CoTaskMemFree of null does nothing.
                                    AM_MEDIA_TYPE mt = {};
                                    const HRESULT hr = g.pGrabber->GetConnectedMediaType(&mt);
                                    CoTaskMemFree(mt.pbFormat);
                                    return hr;
                                }},
                      SCodeCase{"SetTimeFormat", EComOperation::SetTimeFormat,
                                [](SGrabberGraph& g) { return g.pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME); }},
                      SCodeCase{"GetDuration", EComOperation::GetDuration,
                                [](SGrabberGraph& g) {
                                    // The duration's value is not checked; only the HRESULT
                                    // matters to the case.
                                    LONGLONG llDuration = 0;
                                    return g.pSeeking->GetDuration(&llDuration);
                                }},
                      SCodeCase{"SetPositions", EComOperation::SetPositions,
                                [](SGrabberGraph& g) {
                                    // Both ends are absolute positions taken from the globals, so
                                    // the window is 0 to one second.
                                    return g.pSeeking->SetPositions(&g_llStart, AM_SEEKING_AbsolutePositioning,
                                                                    &g_llStop, AM_SEEKING_AbsolutePositioning);
                                }},
                      SCodeCase{"Run", EComOperation::Run, [](SGrabberGraph& g) { return g.pControl->Run(); }},
                      SCodeCase{"WaitForCompletion", EComOperation::WaitForCompletion,
                                [](SGrabberGraph& g) {
                                    // WaitForCompletion needs a running graph, so the lambda
                                    // removes the clock and runs first. The INFINITE wait then
                                    // ends once the stream has played through. The Run results are
                                    // ignored, because the second call runs a graph that is
                                    // already running.
                                    ComPtr<IMediaFilter> pFilter;
                                    g.pGraph->QueryInterface(IID_IMediaFilter, pFilter.OutVoid());
                                    pFilter->SetSyncSource(nullptr);
                                    g.pControl->Run();
                                    long nCode = 0;
                                    return g.pEvent->WaitForCompletion(INFINITE, &nCode);
                                }},
                      SCodeCase{"Stop", EComOperation::Stop, [](SGrabberGraph& g) { return g.pControl->Stop(); }},
                      SCodeCase{"SetDefaultSyncSource", EComOperation::SetDefaultSyncSource,
                                [](SGrabberGraph& g) { return g.pGraph->SetDefaultSyncSource(); }}),
    [](const ::testing::TestParamInfo<SCodeCase>& info) { return std::string(info.param.pszName); });

using DshowInjectedInterface = ComTest;

// Both fault kinds go through the same calls. ReturnCode expects kInjected; NullInterface expects
// S_OK with a null out pointer. Either way the out pointer must come back empty.
TEST_F(DshowInjectedInterface, HandOutsFailOrSucceedWithNull) {
    for (const EFaultKind eKind : {EFaultKind::ReturnCode, EFaultKind::NullInterface}) {
        const HRESULT hr = eKind == EFaultKind::ReturnCode ? kInjected : S_OK;
        SCOPED_TRACE(eKind == EFaultKind::ReturnCode ? "code" : "NULL");

        // Only the named class fails, and only after the calls it lets through.
        Inject(EComOperation::CoCreateInstance, eKind, hr, CLSID_NullRenderer, 1);
        // One ComPtr takes all three creations, so after the third its null state shows what the
        // faulted call wrote.
        ComPtr<IBaseFilter> pFilter;
        // A different class, so the NullRenderer fault neither fires nor counts this call.
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         pFilter.OutVoid()));
        // The one NullRenderer creation the skip count lets through.
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         pFilter.OutVoid()));
        EXPECT_TRUE(pFilter);
        // The second NullRenderer creation, where the fault fires.
        EXPECT_EQ(hr, CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                       pFilter.OutVoid()));
        EXPECT_FALSE(pFilter);

        ComPtr<IGraphBuilder> pGraph;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         pGraph.OutVoid()));
        // Narrowed to IID_IMediaEventEx, so asking the same graph for IMediaControl first is
        // untouched.
        Inject(EComOperation::QueryInterface, eKind, hr, IID_IMediaEventEx);
        ComPtr<IMediaControl> pControl;
        EXPECT_EQ(S_OK, pGraph->QueryInterface(IID_IMediaControl, pControl.OutVoid()));
        ComPtr<IMediaEventEx> pEvent;
        EXPECT_EQ(hr, pGraph->QueryInterface(IID_IMediaEventEx, pEvent.OutVoid()));
        EXPECT_FALSE(pEvent);

        // No guid: the next AddSourceFilter call fires it.
        Inject(EComOperation::AddSourceFilter, eKind, hr);
        ComPtr<IBaseFilter> pSource;
        EXPECT_EQ(hr, pGraph->AddSourceFilter(FixturePath("dshow_av.mp4").c_str(), u"Source", pSource.Out()));
        EXPECT_FALSE(pSource);

        // The same call again succeeds, and its source feeds the EnumPins check that follows.
        ASSERT_EQ(S_OK, pGraph->AddSourceFilter(FixturePath("dshow_av.mp4").c_str(), u"Source", pSource.Out()));
        Inject(EComOperation::EnumPins, eKind, hr);
        ComPtr<IEnumPins> pEnum;
        EXPECT_EQ(hr, pSource->EnumPins(pEnum.Out()));
        EXPECT_FALSE(pEnum);

        // A fresh, unfaulted enumerator for the Next fault.
        ASSERT_EQ(S_OK, pSource->EnumPins(pEnum.Out()));
        Inject(EComOperation::EnumPinsNext, eKind, hr);
        ComPtr<IPin> pPin;
        EXPECT_EQ(hr, pEnum->Next(1, pPin.Out(), nullptr));
        EXPECT_FALSE(pPin);
    }
}

// Three faults that keep S_OK but spoil the returned type: a format other than VideoInfo, a format
// block shorter than VIDEOINFOHEADER, and a type carrying a pUnk. A caller must check each of
// these rather than trust S_OK. mt is reused, and each block is freed before the next call.
TEST_F(DshowInjectedInterface, ConnectedTypeCanBeMalformed) {
    SGrabberGraph graph;
    ASSERT_NO_FATAL_FAILURE(graph.Build("dshow_av.mp4", 1));
    AM_MEDIA_TYPE mt = {};

    Inject(EComOperation::GetConnectedMediaType, EFaultKind::WrongFormatType, S_OK);
    ASSERT_EQ(S_OK, graph.pGrabber->GetConnectedMediaType(&mt));
    EXPECT_FALSE(mt.formattype == FORMAT_VideoInfo);
    // Without a block to free, the caller's free would be passing a stale pointer from an earlier
    // call.
    EXPECT_NE(nullptr, mt.pbFormat) << "the block is there to be freed";
    CoTaskMemFree(mt.pbFormat);

    Inject(EComOperation::GetConnectedMediaType, EFaultKind::ShortFormatBlock, S_OK);
    ASSERT_EQ(S_OK, graph.pGrabber->GetConnectedMediaType(&mt));
    EXPECT_TRUE(mt.formattype == FORMAT_VideoInfo);
    EXPECT_LT(mt.cbFormat, sizeof(VIDEOINFOHEADER));
    CoTaskMemFree(mt.pbFormat);

    Inject(EComOperation::GetConnectedMediaType, EFaultKind::WithUnknown, S_OK);
    ASSERT_EQ(S_OK, graph.pGrabber->GetConnectedMediaType(&mt));
    ASSERT_NE(nullptr, mt.pUnk);
    // This Release drops the reference the fault added for the caller.
    EXPECT_EQ(3u, mt.pUnk->Release()) << "referenced for the caller, beside the graph's and the test's two";
    CoTaskMemFree(mt.pbFormat);
}

} // namespace
} // namespace korlan::test
