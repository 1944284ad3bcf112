// COM initialisation, object creation, interface answers and reference counts.
#include <thread>

#include "dshow_test_support.h"

namespace korlan::test {
namespace {

// Returns the HRESULT and leaves the out pointer as CoCreateInstance set it, so tests can check
// both.
HRESULT CreateGraph(IGraphBuilder** ppGraph) {
    return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                            reinterpret_cast<void**>(ppGraph));
}

TEST(ComRuntime, CreationNeedsComInitialisedOnTheCallingThread) {
    ComPtr<IGraphBuilder> pGraph;
    // No CoInitializeEx has run on this thread yet, so creation fails and the pointer stays empty.
    EXPECT_EQ(CO_E_NOTINITIALIZED, CreateGraph(pGraph.Out()));
    EXPECT_FALSE(pGraph);

    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // A repeat in the same model counts again and answers S_FALSE; asking for the other model is
    // refused and, as the two CoUninitialize calls below show, is not counted.
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    EXPECT_EQ(S_OK, CreateGraph(pGraph.Out()));
    // Releases the graph before the thread's initialisations are undone.
    pGraph.Reset();

    // Initialising this thread does nothing for another one.
    HRESULT hrOther = S_OK;
    std::thread other([&] {
        IGraphBuilder* pOther = nullptr;
        // This thread never initialised COM.
        hrOther = CreateGraph(&pOther);
        if (pOther != nullptr) {
            pOther->Release();
        }
    });
    other.join();
    EXPECT_EQ(CO_E_NOTINITIALIZED, hrOther);

    // The S_OK and S_FALSE calls each count once, so it takes two calls to close COM on this
    // thread.
    CoUninitialize();
    EXPECT_EQ(S_OK, CreateGraph(pGraph.Out())) << "one initialisation is still open";
    pGraph.Reset();
    CoUninitialize();
    EXPECT_EQ(CO_E_NOTINITIALIZED, CreateGraph(pGraph.Out()));
}

using ComCreation = ComTest;

TEST_F(ComCreation, RefusesWhatItCannotMake) {
    constexpr CLSID kUnknownClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    // A non-null sentinel, so the check below shows that a failed creation clears the out pointer.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &pv));
    EXPECT_EQ(nullptr, pv);

    ComPtr<IUnknown> pOuter;
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, pOuter.OutVoid()));
    // Passing an outer unknown asks for aggregation, which the filter graph refuses.
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              CoCreateInstance(CLSID_FilterGraph, pOuter.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown, &pv));
    // The null renderer exists but has no ISampleGrabber; pv is cleared again.
    EXPECT_EQ(E_NOINTERFACE,
              CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_ISampleGrabber, &pv));
    EXPECT_EQ(nullptr, pv);
    // A null out pointer is refused outright.
    EXPECT_EQ(E_INVALIDARG, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr));
}

// Which interfaces each class answers to.
struct SInterfaceCase {
    const char* pszName;
    const CLSID* pClass;
    // Interfaces expected to answer S_OK; every other entry of kAllInterfaces must give
    // E_NOINTERFACE.
    std::vector<const IID*> answered;
};

// Every interface probed on every class, including ones no class under test answers to.
const IID* const kAllInterfaces[] = {&IID_IUnknown,       &IID_IFilterGraph, &IID_IGraphBuilder, &IID_IMediaControl,
                                     &IID_IMediaEventEx,  &IID_IMediaFilter, &IID_IMediaSeeking, &IID_IBaseFilter,
                                     &IID_ISampleGrabber, &IID_IPin,         &IID_IEnumPins,     &IID_ISampleGrabberCB};

class ComInterfaces : public ComTest, public ::testing::WithParamInterface<SInterfaceCase> {};

TEST_P(ComInterfaces, AnswersExactlyItsInterfacesWithOneIdentity) {
    const SInterfaceCase& c = GetParam();
    ComPtr<IUnknown> pUnknown;
    ASSERT_EQ(S_OK, CoCreateInstance(*c.pClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, pUnknown.OutVoid()));
    for (const IID* pIid : kAllInterfaces) {
        const bool bExpected = std::find(c.answered.begin(), c.answered.end(), pIid) != c.answered.end();
        void* pv = nullptr;
        const HRESULT hr = pUnknown->QueryInterface(*pIid, &pv);
        EXPECT_EQ(bExpected ? S_OK : E_NOINTERFACE, hr) << "interface " << (pIid - kAllInterfaces[0]);
        // A refused query leaves pv null and there is no identity to check.
        if (pv == nullptr) {
            continue;
        }
        // Every interface leads back to the same IUnknown.
        auto* pInterface = static_cast<IUnknown*>(pv);
        ComPtr<IUnknown> pIdentity;
        ASSERT_EQ(S_OK, pInterface->QueryInterface(IID_IUnknown, pIdentity.OutVoid()));
        EXPECT_EQ(pUnknown.Get(), pIdentity.Get());
        // Drops the reference the query added; pIdentity releases its own.
        pInterface->Release();
    }
}

// The name generator uses pszName, so each case is reported by its class name.
INSTANTIATE_TEST_SUITE_P(
    Classes, ComInterfaces,
    ::testing::Values(
        SInterfaceCase{"FilterGraph",
                       &CLSID_FilterGraph,
                       {&IID_IUnknown, &IID_IFilterGraph, &IID_IGraphBuilder, &IID_IMediaControl, &IID_IMediaEventEx,
                        &IID_IMediaFilter, &IID_IMediaSeeking}},
        SInterfaceCase{"SampleGrabber", &CLSID_SampleGrabber, {&IID_IUnknown, &IID_IBaseFilter, &IID_ISampleGrabber}},
        SInterfaceCase{"NullRenderer", &CLSID_NullRenderer, {&IID_IUnknown, &IID_IBaseFilter}}),
    [](const ::testing::TestParamInfo<SInterfaceCase>& info) { return std::string(info.param.pszName); });

TEST_F(ComCreation, ReferenceCountsRiseAndFallAcrossInterfacesAndPins) {
    IGraphBuilder* pGraph = nullptr;
    ASSERT_EQ(S_OK, CreateGraph(&pGraph));
    // Creation handed over one reference, so AddRef gives 2.
    EXPECT_EQ(2u, pGraph->AddRef());
    IMediaSeeking* pSeeking = nullptr;
    ASSERT_EQ(S_OK, pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pSeeking)));
    // The query added one to a count shared by all of the graph's interfaces (3), so AddRef
    // through IMediaSeeking gives 4.
    EXPECT_EQ(4u, pSeeking->AddRef());
    EXPECT_EQ(3u, pSeeking->Release());
    EXPECT_EQ(2u, pSeeking->Release());
    // Back to the single reference from creation.
    EXPECT_EQ(1u, pGraph->Release());

    IBaseFilter* pGrabber = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&pGrabber)));
    // The graph holds what it was given; pins and enumerators keep their filter alive.
    ASSERT_EQ(S_OK, pGraph->AddFilter(pGrabber, u"SampleGrabber"));
    IPin* pPin = PinAt(pGrabber, 1);
    ASSERT_NE(nullptr, pPin);
    // The creation reference goes; the graph and the pin still hold the grabber.
    EXPECT_EQ(2u, pGrabber->Release()) << "held by the graph and the pin";
    // The graph is freed and its hold on the grabber goes with it, leaving only the pin's.
    EXPECT_EQ(0u, pGraph->Release());
    PIN_DIRECTION eDirection = PINDIR_INPUT;
    // The pin still works after the graph is gone, and it is the grabber's output pin.
    EXPECT_EQ(S_OK, pPin->QueryDirection(&eDirection));
    EXPECT_EQ(PINDIR_OUTPUT, eDirection);
    EXPECT_EQ(0u, pPin->Release()) << "the last reference frees the grabber";
}

} // namespace
} // namespace korlan::test
