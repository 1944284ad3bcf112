// The converter behind a decoder: whole, clean rows whatever the width.
#include "dshow_test_support.h"

namespace korlan::test {
namespace {

// Rows of 600 bytes leave no padding between them; a converter that wrote past a row's end
// would spoil the start of the row before it in memory, or the heap after the last one.
TEST_F(ComTest, RowsWithoutPaddingArriveWhole) {
    constexpr int kRowBytes = 200 * 3;
    CRecordingCallback callback(kRowBytes);
    SGrabberGraph graph;
    ASSERT_NO_FATAL_FAILURE(graph.Build("ds_uniform_200.mp4", 0));
    ASSERT_NO_FATAL_FAILURE(graph.RunWithoutClock());
    ASSERT_EQ(S_OK, graph.pGrabber->SetCallback(&callback, 1));
    ASSERT_EQ(S_OK, graph.pControl->Run());
    EXPECT_EQ(EC_COMPLETE, graph.WaitDone());
    EXPECT_EQ(S_OK, graph.pControl->Stop());
    const std::vector<CRecordingCallback::SFrame> frames = callback.Frames();
    ASSERT_EQ(25u, frames.size());
    for (const CRecordingCallback::SFrame& frame : frames) {
        ASSERT_EQ(kRowBytes * 112, frame.nLength);
        // One colour everywhere: every pixel of the top and bottom rows as the first one.
        for (const std::vector<BYTE>* pRow : {&frame.firstRow, &frame.lastRow}) {
            for (int x = 0; x < kRowBytes; ++x) {
                ASSERT_NEAR((*pRow)[x % 3], (*pRow)[x], 1) << "frame at " << frame.dTime << " s, byte " << x;
            }
        }
    }
}

} // namespace
} // namespace korlan::test
