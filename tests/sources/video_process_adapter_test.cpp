// The sample grabber callback driven directly: synthetic bottom-up frames through BufferCB.
#include <cmath>
#include <optional>
#include <stdexcept>

#include "directshow_test_support.h"
#include "support/scratch_dir.h"

namespace korlan::test {
namespace {

// The fixture for driving the adapter's callback. Tests edit m_Bih directly to fake unusual
// formats, and TearDown zeroes it before the base teardown runs.
class AdapterTest : public ComTest {
protected:
    void TearDown() override {
        m_Bih = {};
        ComTest::TearDown();
    }

    // Only the start and length are set; every other field is zero-initialised.
    SVideoSignature Window(int32_t nStart, int32_t nLength) {
        SVideoSignature video{};
        video.nStart = nStart;
        video.nLength = nLength;
        return video;
    }

    // Log lines and progress of the adapters made by the test.
    SCalcReport m_Report;
    void SetUp() override {
        ComTest::SetUp();
        // t_pReport is pointed at this fixture's report, and the destructor sets it back to null.
        t_pReport = &m_Report;
    }
    ~AdapterTest() override { t_pReport = nullptr; }

    SVideoProcessAdapter MakeAdapter(SVideoSignature* pVideo, const char* pszThumbnailPath = nullptr) {
        // The fixture's report is the context for both the progress collector and the log
        // collector.
        return SVideoProcessAdapter(pVideo, pszThumbnailPath, CollectProgress, &m_Report, CollectLogLine);
    }
};

// The blob's cbData bytes are copied into a vector, so tests can compare blobs by value.
std::vector<uint8_t> Finalized(SSignatureState** ppState) {
    int32_t cbData = 0;
    const int32_t* pBlob = FinalizeSignature(ppState, &cbData);
    const auto* p = reinterpret_cast<const uint8_t*>(pBlob);
    return std::vector<uint8_t>(p, p + cbData);
}

int32_t CountsTotal(const std::vector<uint8_t>& blob) {
    // Each second takes 1540 bytes, which is 385 int32 values. The last nSeconds values are
    // per-second frame counts. For a 2-second blob of 3080 bytes, the counts are at bytes (768 +
    // s) * 4. memcpy reads them without assuming alignment.
    const size_t nSeconds = blob.size() / 1540;
    int32_t nTotal = 0;
    for (size_t s = 0; s < nSeconds; ++s) {
        int32_t n = 0;
        std::memcpy(&n, &blob[(384 * nSeconds + s) * 4], 4);
        nTotal += n;
    }
    return nTotal;
}

// --- the frame: orientation, row step, engine ---------------------------------------------

struct SFrameCase {
    const char* pszName;
    int32_t nWidth, nHeight;
    int32_t nExpectedStep;
};

// gtest prints the case's name instead of its raw bytes.
void PrintTo(const SFrameCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class AdapterFrame : public AdapterTest, public ::testing::WithParamInterface<SFrameCase> {};

TEST_P(AdapterFrame, BufferIsTurnedTopDownInPlaceAndReachesTheEngineAsIs) {
    const SFrameCase& c = GetParam();
    const SDibFrame frame = SDibFrame::RedOverBlue(c.nWidth, c.nHeight);
    // Each row's step is width * 3 rounded up to a multiple of 4: 854 gives 2562, rounded to 2564;
    // 162 gives 486, rounded to 488; 1 gives 4. The assertion confirms the helper agrees with the
    // table.
    ASSERT_EQ(c.nExpectedStep, frame.nStep);
    frame.SetAsConnectedFormat();

    SVideoSignature video = Window(0, 3);
    // With no path and no callbacks, the adapter must still sign frames.
    SVideoProcessAdapter adapter(&video, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, adapter.m_ppState);

    // Two buffers in different seconds: the time must reach the engine in milliseconds.
    const double adTimes[] = {0.2, 1.5};
    for (double dTime : adTimes) {
        // Exactly the bytes of the format, on the heap: a read past the end is caught.
        std::vector<uint8_t> buffer = frame.bottomUp;
        EXPECT_EQ(S_OK, adapter.BufferCB(dTime, buffer.data(), static_cast<long>(buffer.size())));
        EXPECT_EQ(frame.topDown, buffer) << "mirrored in place, padding bytes kept";
    }

    // A reference state is fed the top-down rows directly, with times in milliseconds. Equal blobs
    // show that the adapter passes width, height, step and time * 1000 on unchanged.
    SSignatureState** ppReference = CreateSignatureState(new SSignatureState*(nullptr), 3);
    ASSERT_NE(nullptr, ppReference);
    for (double dTime : adTimes) {
        AddFrame(ppReference, frame.topDown.data(), c.nWidth, c.nHeight, frame.nStep, dTime * 1000.0);
    }
    const std::vector<uint8_t> expected = Finalized(ppReference);
    ReleaseSignatureState(ppReference);
    const std::vector<uint8_t> blob = Finalized(adapter.m_ppState);
    EXPECT_EQ(expected, blob);
    // For width 1 only the blob equality is checked.
    if (c.nWidth >= 2) {
        EXPECT_EQ(2, CountsTotal(blob)); // the reference is not a pair of refused frames
    }
}

TEST_P(AdapterFrame, BufferShorterThanTheFormatIsRefusedUnread) {
    const SFrameCase& c = GetParam();
    const SDibFrame frame = SDibFrame::RedOverBlue(c.nWidth, c.nHeight);
    frame.SetAsConnectedFormat();
    SVideoSignature video = Window(0, 3);
    SVideoProcessAdapter adapter = MakeAdapter(&video);

    // The buffer is one byte short of the format. It must be refused with S_FALSE, left unmirrored
    // and not counted, with the thumbnail still pending and no progress reported.
    std::vector<uint8_t> buffer(frame.bottomUp.begin(), frame.bottomUp.end() - 1);
    EXPECT_EQ(S_FALSE, adapter.BufferCB(2.5, buffer.data(), static_cast<long>(buffer.size())));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), frame.bottomUp.begin())) << "not mirrored";
    EXPECT_EQ(0, CountsTotal(Finalized(adapter.m_ppState)));
    EXPECT_EQ(1, adapter.m_bThumbnailPending);
    EXPECT_TRUE(m_Report.progress.empty());
}

INSTANTIATE_TEST_SUITE_P(Widths, AdapterFrame,
                         ::testing::Values(SFrameCase{"Width640", 640, 48, 1920},
                                           SFrameCase{"Width854Padded", 854, 30, 2564}, SFrameCase{"Width1", 1, 8, 4},
                                           SFrameCase{"Width162Padded", 162, 7, 488}));

// --- progress ------------------------------------------------------------------------------

struct SProgressCase {
    const char* pszName;
    int32_t nStart, nLength;
    double dTime;
    std::optional<double> expected;
};

void PrintTo(const SProgressCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class AdapterProgress : public AdapterTest, public ::testing::WithParamInterface<SProgressCase> {};

// Progress is (time - start) / length and is reported only for start < time < start + length. For
// example, 5.0 in the window 0 + 10 gives 0.5, while 0.0 and 10.0 report nothing.
TEST_P(AdapterProgress, ReportedOnlyStrictlyInsideTheWindow) {
    const SProgressCase& c = GetParam();
    const SDibFrame frame = SDibFrame::Uniform(8, 4, kGreen);
    frame.SetAsConnectedFormat();
    SVideoSignature video = Window(c.nStart, c.nLength);
    SVideoProcessAdapter adapter = MakeAdapter(&video);
    std::vector<uint8_t> buffer = frame.bottomUp;
    EXPECT_EQ(S_OK, adapter.BufferCB(c.dTime, buffer.data(), static_cast<long>(buffer.size())));
    if (c.expected) {
        ASSERT_EQ(1u, m_Report.progress.size());
        EXPECT_DOUBLE_EQ(*c.expected, m_Report.progress[0]);
    } else {
        EXPECT_TRUE(m_Report.progress.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, AdapterProgress,
                         ::testing::Values(SProgressCase{"Middle", 0, 10, 5.0, 0.5},
                                           SProgressCase{"AtStart", 0, 10, 0.0, std::nullopt},
                                           SProgressCase{"AtEnd", 0, 10, 10.0, std::nullopt},
                                           SProgressCase{"JustBeforeEnd", 0, 10, 9.96, 0.996},
                                           SProgressCase{"LateWindow", 600, 60, 600.04, (600.04 - 600.0) / 60},
                                           SProgressCase{"BeforeLateWindow", 600, 60, 599.96, std::nullopt}));

// --- thumbnail -----------------------------------------------------------------------------

struct SThumbnailCase {
    const char* pszName;
    int32_t nStart, nLength;
    std::vector<double> times;
    int nThumbnailFrame; // index of the buffer that gives it; -1 for none
};

void PrintTo(const SThumbnailCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class AdapterThumbnail : public AdapterTest, public ::testing::WithParamInterface<SThumbnailCase> {};

// Buffer i is a uniform picture of colour i, so the thumbnail shows which buffer made it.
SBgr ColourOf(size_t i) { return {static_cast<uint8_t>(40 * i), static_cast<uint8_t>(200 - 30 * i), 90}; }

// The thumbnail comes from the first buffer whose time is above nLength - 1, whatever the start.
// In the window 0 + 10, 9.0 is too early and 9.04 is taken. In 600 + 60, 600.04 already passes 59.
TEST_P(AdapterThumbnail, MadeOnceFromTheFirstBufferLaterThanLengthMinusOneSecond) {
    const SThumbnailCase& c = GetParam();
    SVideoSignature video = Window(c.nStart, c.nLength);
    SVideoProcessAdapter adapter = MakeAdapter(&video);
    for (size_t i = 0; i < c.times.size(); ++i) {
        const SDibFrame frame = SDibFrame::Uniform(20, 10, ColourOf(i));
        frame.SetAsConnectedFormat();
        std::vector<uint8_t> buffer = frame.bottomUp;
        adapter.BufferCB(c.times[i], buffer.data(), static_cast<long>(buffer.size()));
    }
    if (c.nThumbnailFrame < 0) {
        EXPECT_EQ(1, adapter.m_bThumbnailPending);
        EXPECT_TRUE(adapter.m_Thumbnail.m_Pixels.empty());
        return;
    }
    EXPECT_EQ(0, adapter.m_bThumbnailPending);
    // Whatever the frame size, the thumbnail is 100 x 75 with a 300-byte stride, which PixelAt is
    // given.
    ASSERT_EQ(100, adapter.m_Thumbnail.m_nWidth);
    ASSERT_EQ(75, adapter.m_Thumbnail.m_nHeight);
    // The frame is uniform, so the corners and the centre of the stretched thumbnail must all show
    // the same colour.
    for (int y : {0, 37, 74}) {
        for (int x : {0, 50, 99}) {
            EXPECT_EQ(ColourOf(c.nThumbnailFrame), PixelAt(adapter.m_Thumbnail.m_Pixels.data(), 300, x, y))
                << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Times, AdapterThumbnail,
                         ::testing::Values(SThumbnailCase{"TenSeconds", 0, 10, {8.0, 9.0, 9.04, 9.5}, 2},
                                           SThumbnailCase{"OneSecondNotAtZero", 0, 1, {0.0, 0.04, 0.08}, 1},
                                           SThumbnailCase{"LateWindowFirstBuffer", 600, 60, {600.04, 600.08}, 0},
                                           SThumbnailCase{"NeverLateEnough", 0, 10, {1.0, 5.0, 9.0}, -1}));

TEST_F(AdapterTest, ThumbnailIsAStretchOfTheTopDownFrameWrittenAtDestruction) {
    test::SScratchDir dir;
    const std::string path = dir.Path("thumbnail.jpg");
    {
        SVideoSignature video = Window(0, 1);
        SVideoProcessAdapter adapter = MakeAdapter(&video, path.c_str());
        // The 162-pixel width makes the rows padded. The top 45 rows are red, so red near the top
        // of the thumbnail proves the mirrored, top-down rows were stretched.
        const SDibFrame frame = SDibFrame::Make(162, 90, [](int32_t, int32_t y) { return y < 45 ? kRed : kBlue; });
        frame.SetAsConnectedFormat();
        std::vector<uint8_t> buffer = frame.bottomUp;
        ASSERT_EQ(S_OK, adapter.BufferCB(0.5, buffer.data(), static_cast<long>(buffer.size())));
        EXPECT_FALSE(std::filesystem::exists(path)) << "written only when the adapter goes";
    }
    const SDecodedJpeg jpeg(path);
    ASSERT_EQ(100, jpeg.nWidth);
    ASSERT_EQ(75, jpeg.nHeight);
    EXPECT_TRUE(IsNear(kRed, jpeg.At(50, 5), 12)) << "top rows first";
    EXPECT_TRUE(IsNear(kBlue, jpeg.At(50, 70), 12));
}

TEST_F(AdapterTest, ZeroWidthStillEndsThePendingThumbnailWithABlackOne) {
    test::SScratchDir dir;
    const std::string path = dir.Path("black.jpg");
    {
        SVideoSignature video = Window(0, 1);
        SVideoProcessAdapter adapter = MakeAdapter(&video, path.c_str());
        // A zero width with height 10 still answers S_OK and ends the pending thumbnail, which is
        // saved as a black 100 x 75 JPEG.
        m_Bih = {};
        m_Bih.biHeight = 10;
        uint8_t abyBuffer[16] = {};
        EXPECT_EQ(S_OK, adapter.BufferCB(0.5, abyBuffer, sizeof(abyBuffer)));
        EXPECT_EQ(0, adapter.m_bThumbnailPending);
    }
    const SDecodedJpeg jpeg(path);
    ASSERT_EQ(100, jpeg.nWidth);
    ASSERT_EQ(75, jpeg.nHeight);
    EXPECT_TRUE(IsNear(SBgr{0, 0, 0}, jpeg.At(50, 37), 4));
}

TEST_F(AdapterTest, NoFileWithoutAThumbnailOrWithoutAPath) {
    test::SScratchDir dir;
    const std::string path = dir.Path("none.jpg");
    const SDibFrame frame = SDibFrame::Uniform(8, 4, kRed);
    frame.SetAsConnectedFormat();
    {
        SVideoSignature video = Window(0, 10);
        SVideoProcessAdapter adapter = MakeAdapter(&video, path.c_str());
        std::vector<uint8_t> buffer = frame.bottomUp;
        // 3.0 is not above 10 - 1, so no thumbnail is made. The second adapter makes one but has
        // no path, so no file appears.
        adapter.BufferCB(3.0, buffer.data(), static_cast<long>(buffer.size())); // too early
    }
    {
        SVideoSignature video = Window(0, 1);
        SVideoProcessAdapter adapter = MakeAdapter(&video, nullptr);
        std::vector<uint8_t> buffer = frame.bottomUp;
        adapter.BufferCB(0.5, buffer.data(), static_cast<long>(buffer.size()));
        EXPECT_EQ(0, adapter.m_bThumbnailPending);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Folder()));
}

// --- buffers that are not used -------------------------------------------------------------

TEST_F(AdapterTest, EmptyOrMissingBufferIsRefusedWithoutSideEffects) {
    const SDibFrame frame = SDibFrame::RedOverBlue(8, 4);
    frame.SetAsConnectedFormat();
    SVideoSignature video = Window(0, 10);
    SVideoProcessAdapter adapter = MakeAdapter(&video);
    std::vector<uint8_t> buffer = frame.bottomUp;
    // A zero size and a null pointer are each refused with S_FALSE, before any mirroring,
    // counting, progress or thumbnail.
    EXPECT_EQ(S_FALSE, adapter.BufferCB(9.5, buffer.data(), 0));
    EXPECT_EQ(S_FALSE, adapter.BufferCB(9.5, nullptr, static_cast<long>(buffer.size())));
    EXPECT_EQ(frame.bottomUp, buffer);
    EXPECT_TRUE(m_Report.progress.empty());
    EXPECT_EQ(1, adapter.m_bThumbnailPending);
    EXPECT_EQ(0, CountsTotal(Finalized(adapter.m_ppState)));
}

TEST_F(AdapterTest, TopDownHeightIsPassedOnAndRefusedDownstream) {
    const SDibFrame frame = SDibFrame::RedOverBlue(8, 4);
    frame.SetAsConnectedFormat();
    // A negative height describes top-down rows. The adapter answers S_OK, but the buffer is not
    // mirrored and no frame is counted. A black thumbnail is still taken, and progress for 0.5 in
    // the window 0 + 1 is reported once.
    m_Bih.biHeight = -4;
    SVideoSignature video = Window(0, 1);
    SVideoProcessAdapter adapter = MakeAdapter(&video);
    std::vector<uint8_t> buffer = frame.bottomUp;
    EXPECT_EQ(S_OK, adapter.BufferCB(0.5, buffer.data(), static_cast<long>(buffer.size())));
    EXPECT_EQ(frame.bottomUp, buffer) << "the mirror refuses the size";
    EXPECT_EQ(0, CountsTotal(Finalized(adapter.m_ppState))) << "the engine refuses the frame";
    EXPECT_EQ(0, adapter.m_bThumbnailPending);
    EXPECT_EQ(std::vector<uint8_t>(300 * 75, 0), adapter.m_Thumbnail.m_Pixels) << "black";
    EXPECT_EQ(1u, m_Report.progress.size());
}

TEST_F(AdapterTest, WithoutAStateTheConstructorLogsAndFramesAreSkipped) {
    const SDibFrame frame = SDibFrame::RedOverBlue(8, 4);
    frame.SetAsConnectedFormat();
    // A length of -1, or one second beyond the limit, leaves the adapter without a state. The
    // constructor logs one EXCEPTION line, and each buffer is then refused untouched.
    for (int32_t nLength : {-1, kMaxSignatureSeconds + 1}) {
        m_Report.lines.clear();
        SVideoSignature video = Window(0, nLength);
        SVideoProcessAdapter adapter = MakeAdapter(&video);
        EXPECT_EQ(nullptr, adapter.m_ppState);
        EXPECT_EQ(Lines({KORLAN_WIDE("SignVideoCalc:SVideoProcessAdapter::SVideoProcessAdapter(): EXCEPTION\n")}),
                  m_Report.lines);
        std::vector<uint8_t> buffer = frame.bottomUp;
        EXPECT_EQ(S_FALSE, adapter.BufferCB(0.5, buffer.data(), static_cast<long>(buffer.size())));
        EXPECT_EQ(frame.bottomUp, buffer);
    }
}

void KORLAN_CALL ThrowingProgress(void*, double) { throw std::runtime_error("caller's callback"); }

TEST_F(AdapterTest, ExceptionFromTheProgressCallbackStaysInside) {
    const SDibFrame frame = SDibFrame::RedOverBlue(8, 4);
    frame.SetAsConnectedFormat();
    SVideoSignature video = Window(0, 10);
    SVideoProcessAdapter adapter(&video, nullptr, ThrowingProgress, nullptr, nullptr);
    std::vector<uint8_t> buffer = frame.bottomUp;
    // The callback's exception is caught inside BufferCB, which returns S_FALSE. The frame was
    // counted before progress was reported.
    EXPECT_EQ(S_FALSE, adapter.BufferCB(5.0, buffer.data(), static_cast<long>(buffer.size())));
    EXPECT_EQ(1, CountsTotal(Finalized(adapter.m_ppState))) << "the frame was added before";
}

// --- the COM face --------------------------------------------------------------------------

TEST_F(AdapterTest, AnswersForItsTwoInterfacesAndCountsNoReferences) {
    SVideoSignature video = Window(0, 1);
    SVideoProcessAdapter adapter = MakeAdapter(&video);
    ISampleGrabberCB* pCallback = &adapter;
    // Both supported IIDs return the same pointer as the callback interface.
    for (const IID& iid : {IID_ISampleGrabberCB, IID_IUnknown}) {
        void* pv = nullptr;
        EXPECT_EQ(S_OK, pCallback->QueryInterface(iid, &pv));
        EXPECT_EQ(static_cast<void*>(pCallback), pv);
    }
    for (const IID& iid : {IID_ISampleGrabber, IID_IBaseFilter, GUID_NULL}) {
        int nUntouched = 0;
        void* pv = &nUntouched;
        // An unsupported IID gives E_NOINTERFACE and leaves the caller's pointer as it was.
        EXPECT_EQ(E_NOINTERFACE, pCallback->QueryInterface(iid, &pv));
        EXPECT_EQ(&nUntouched, pv);
    }
    for (int i = 0; i < 3; ++i) {
        // AddRef always returns 2 and Release always returns 1, however often they are called. The
        // adapter's lifetime follows its scope, not the count.
        EXPECT_EQ(2u, pCallback->AddRef());
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(1u, pCallback->Release());
    }
    // SampleCB accepts even a null sample and does nothing with it.
    EXPECT_EQ(S_OK, pCallback->SampleCB(1.0, nullptr));
}

} // namespace
} // namespace korlan::test
