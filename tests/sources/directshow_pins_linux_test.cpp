// GetPin and ConnectFilters on our stand-in's own filters, built with its tests' graph helper.
#include "directshow_test_support.h"
#include "sources/directshow_pins.h"

namespace korlan::test {
namespace {

// The stand-in's grabber, already joined to a source: its input pin is still the one handed out.
TEST_F(ComTest, GetPinHandsOutAnInputPinThatIsAlreadyConnected) {
    SGrabberGraph graph;
    ASSERT_NO_FATAL_FAILURE(graph.Build("dshow_video.mkv", 0));
    ComPtr<IPin> pExpected;
    *pExpected.Out() = PinAt(graph.pGrabberFilter.Get(), 0);
    ComPtr<IPin> pPin;
    EXPECT_EQ(S_OK, GetPin(graph.pGrabberFilter.Get(), pPin.Out(), CollectLogLine));
    EXPECT_EQ(pExpected.Get(), pPin.Get());
    // Joining it again is the graph's refusal, passed on.
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED,
              ConnectFilters(graph.pGraph.Get(), graph.pSource.Get(), graph.pGrabberFilter.Get(), CollectLogLine));
}

} // namespace
} // namespace korlan::test
