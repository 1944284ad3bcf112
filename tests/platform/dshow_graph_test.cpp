// Building graphs: source pins, connections and their refusals, the connected type.
#include <filesystem>

#include "dshow_test_support.h"
#include "support/scratch_dir.h"

namespace korlan::test {
namespace {

// Each test starts with an empty filter graph made after ComTest's own SetUp. A fatal failure
// there skips the test body.
class DshowGraph : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         m_pGraph.OutVoid()));
    }

    // Creates a sample grabber, sets the requested type before adding it to the graph, and returns
    // the filter. EXPECT is used rather than ASSERT because gtest's fatal assertions need a void
    // function, so a failure lets the test go on.
    ComPtr<IBaseFilter> AddGrabber(const AM_MEDIA_TYPE& mt) {
        ComPtr<IBaseFilter> pFilter;
        ComPtr<ISampleGrabber> pGrabber;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         pFilter.OutVoid()));
        EXPECT_EQ(S_OK, pFilter->QueryInterface(IID_ISampleGrabber, pGrabber.OutVoid()));
        EXPECT_EQ(S_OK, pGrabber->SetMediaType(&mt));
        EXPECT_EQ(S_OK, m_pGraph->AddFilter(pFilter.Get(), u"SampleGrabber"));
        return pFilter;
    }

    // Released when the fixture is torn down, and with it the filters added to the graph.
    ComPtr<IGraphBuilder> m_pGraph;
};

// Collects the direction of each pin in enumeration order. Pins are fetched one at a time until
// Next stops returning S_OK.
std::vector<PIN_DIRECTION> Directions(IBaseFilter* pFilter) {
    std::vector<PIN_DIRECTION> directions;
    ComPtr<IEnumPins> pEnum;
    EXPECT_EQ(S_OK, pFilter->EnumPins(pEnum.Out()));
    for (;;) {
        IPin* pPin = nullptr;
        // Preset to a value Next never returns, so the checks prove Next writes 1 for each pin and
        // 0 at the end.
        ULONG nFetched = 7;
        const HRESULT hr = pEnum->Next(1, &pPin, &nFetched);
        // Any result but S_OK ends the walk, and it must be S_FALSE with nothing fetched.
        if (hr != S_OK) {
            EXPECT_EQ(S_FALSE, hr);
            EXPECT_EQ(0u, nFetched);
            return directions;
        }
        EXPECT_EQ(1u, nFetched);
        PIN_DIRECTION eDirection;
        EXPECT_EQ(S_OK, pPin->QueryDirection(&eDirection));
        directions.push_back(eDirection);
        // The pin came as a raw pointer, so it is released by hand.
        pPin->Release();
    }
}

// Source pin 0 is audio and pin 1 video; the other tests' PinAt indices rely on that. The grabber
// lists input before output, and the null renderer has one input only.
TEST_F(DshowGraph, FiltersExposeTheirPinsInOrder) {
    ComPtr<IBaseFilter> pSource;
    ASSERT_EQ(S_OK, m_pGraph->AddSourceFilter(FixturePath("dshow_av.mp4").c_str(), u"Source", pSource.Out()));
    EXPECT_EQ((std::vector<PIN_DIRECTION>{PINDIR_OUTPUT, PINDIR_OUTPUT}), Directions(pSource.Get()))
        << "one output pin per stream, audio and video";
    ComPtr<IBaseFilter> pGrabber = AddGrabber(Rgb24Request());
    EXPECT_EQ((std::vector<PIN_DIRECTION>{PINDIR_INPUT, PINDIR_OUTPUT}), Directions(pGrabber.Get()));
    ComPtr<IBaseFilter> pNull;
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, pNull.OutVoid()));
    EXPECT_EQ((std::vector<PIN_DIRECTION>{PINDIR_INPUT}), Directions(pNull.Get()));
}

struct SOpenCase {
    const char* pszName;
    const char* pszFixture; // NULL: a NULL path
    HRESULT hrExpected;
};

// Adds the file parameter to DshowGraph's ready graph.
class DshowOpen : public DshowGraph, public ::testing::WithParamInterface<SOpenCase> {};

// pSource is preset to 1 to show whether AddSourceFilter writes its out pointer. With a path it
// fails and writes null; with a null path it returns E_POINTER before writing.
TEST_P(DshowOpen, UnreadableFilesFailAsThePlatformDoes) {
    const SOpenCase& c = GetParam();
    // The empty string is never passed; it only gives path a value when the case has no fixture.
    const std::u16string path = c.pszFixture != nullptr ? FixturePath(c.pszFixture) : u"";
    IBaseFilter* pSource = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(c.hrExpected,
              m_pGraph->AddSourceFilter(c.pszFixture != nullptr ? path.c_str() : nullptr, u"Source", &pSource));
    EXPECT_EQ(c.pszFixture != nullptr ? nullptr : reinterpret_cast<IBaseFilter*>(1), pSource);
}

// Each case's name becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    Files, DshowOpen,
    ::testing::Values(SOpenCase{"Missing", "dshow_no_such_file.mp4", static_cast<HRESULT>(0x80070002u)},
                      SOpenCase{"NotMedia", "dshow_not_media.txt", VFW_E_UNSUPPORTED_STREAM},
                      SOpenCase{"NullPath", nullptr, E_POINTER}),
    [](const ::testing::TestParamInfo<SOpenCase>& info) { return std::string(info.param.pszName); });

TEST_F(DshowGraph, OpensAFileWhoseNameIsNotAscii) {
    SScratchDir dir;
    // "Zürich_видео_" then U+1F600, which takes a surrogate pair in UTF-16.
    const std::string utf8Name = "Z\xC3\xBCrich_\xD0\xB2\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE_\xF0\x9F\x98\x80.mkv";
    // The copy is written under the UTF-8 name; the source is then opened by the UTF-16 spelling
    // of the same characters, so the name must be converted, surrogate pair included.
    std::filesystem::copy_file(std::string(KORLAN_FIXTURE_DIR) + "/dshow_video.mkv", dir.Path(utf8Name));
    const std::u16string path = dir.WidePath("") + u"Z\u00FCrich_\u0432\u0438\u0434\u0435\u043E_\U0001F600.mkv";
    ComPtr<IBaseFilter> pSource;
    EXPECT_EQ(S_OK, m_pGraph->AddSourceFilter(path.c_str(), u"Source", pSource.Out()));
    // The mkv has a single stream, so only one output pin is expected.
    EXPECT_EQ((std::vector<PIN_DIRECTION>{PINDIR_OUTPUT}), Directions(pSource.Get()));
}

// The order matters: each refusal is checked before any connection exists, and the last two
// connects need the video-to-grabber connection made first.
TEST_F(DshowGraph, ConnectJoinsOnlyDecodableVideoToAnAcceptingInput) {
    ComPtr<IBaseFilter> pSource;
    ASSERT_EQ(S_OK, m_pGraph->AddSourceFilter(FixturePath("dshow_av.mp4").c_str(), u"Source", pSource.Out()));
    ComPtr<IBaseFilter> pGrabber = AddGrabber(Rgb24Request());
    ComPtr<IPin> pAudio, pVideo, pGrabberIn, pGrabberOut, pNullIn;
    *pAudio.Out() = PinAt(pSource.Get(), 0);
    *pVideo.Out() = PinAt(pSource.Get(), 1);
    *pGrabberIn.Out() = PinAt(pGrabber.Get(), 0);
    *pGrabberOut.Out() = PinAt(pGrabber.Get(), 1);
    ASSERT_TRUE(pAudio && pVideo && pGrabberIn && pGrabberOut);

    ComPtr<IBaseFilter> pNull;
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, pNull.OutVoid()));
    *pNullIn.Out() = PinAt(pNull.Get(), 0);
    // A pin whose filter is not in the graph is refused before anything else. The renderer is
    // added straight after so that later connects can reach it.
    EXPECT_EQ(VFW_E_NOT_IN_GRAPH, m_pGraph->Connect(pVideo.Get(), pNullIn.Get()));
    ASSERT_EQ(S_OK, m_pGraph->AddFilter(pNull.Get(), u"NullRenderer"));

    // The grabber asks for RGB24 video, so the audio stream is refused.
    EXPECT_EQ(VFW_E_CANNOT_CONNECT, m_pGraph->Connect(pAudio.Get(), pGrabberIn.Get()));
    // An input pin in the output place is refused by its direction.
    EXPECT_EQ(VFW_E_INVALID_DIRECTION, m_pGraph->Connect(pGrabberIn.Get(), pVideo.Get()));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, m_pGraph->Connect(pGrabberOut.Get(), pNullIn.Get()))
        << "the grabber has no type to pass on before its input is joined";
    EXPECT_EQ(E_POINTER, m_pGraph->Connect(pVideo.Get(), nullptr));

    // The first success takes the grabber's input. From then on, any output offered to it is
    // refused as already connected, the same one or another.
    EXPECT_EQ(S_OK, m_pGraph->Connect(pVideo.Get(), pGrabberIn.Get()));
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, m_pGraph->Connect(pVideo.Get(), pGrabberIn.Get()));
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, m_pGraph->Connect(pAudio.Get(), pGrabberIn.Get()));
    EXPECT_EQ(S_OK, m_pGraph->Connect(pGrabberOut.Get(), pNullIn.Get()));
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, m_pGraph->Connect(pGrabberOut.Get(), pNullIn.Get()));
}

// Pin 0 of this file is not turned into the grabber's type, so the connection is refused.
TEST_F(DshowGraph, ConnectRefusesAStreamWithoutDecoder) {
    ComPtr<IBaseFilter> pSource;
    ASSERT_EQ(S_OK, m_pGraph->AddSourceFilter(FixturePath("dshow_nodecoder.avi").c_str(), u"Source", pSource.Out()));
    ComPtr<IBaseFilter> pGrabber = AddGrabber(Rgb24Request());
    ComPtr<IPin> pVideo, pGrabberIn;
    *pVideo.Out() = PinAt(pSource.Get(), 0);
    *pGrabberIn.Out() = PinAt(pGrabber.Get(), 0);
    ASSERT_TRUE(pVideo && pGrabberIn);
    EXPECT_EQ(VFW_E_CANNOT_CONNECT, m_pGraph->Connect(pVideo.Get(), pGrabberIn.Get()));
}

// The request differs from Rgb24Request only in subtype, and the grabber refuses video that the
// other tests connect.
TEST_F(DshowGraph, GrabberRefusesATypeOtherThanTheOneSet) {
    constexpr GUID kOtherSubtype = {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
    AM_MEDIA_TYPE mt = Rgb24Request();
    mt.subtype = kOtherSubtype;
    ComPtr<IBaseFilter> pSource;
    ASSERT_EQ(S_OK, m_pGraph->AddSourceFilter(FixturePath("dshow_video.mkv").c_str(), u"Source", pSource.Out()));
    ComPtr<IBaseFilter> pGrabber = AddGrabber(mt);
    ComPtr<IPin> pVideo, pGrabberIn;
    *pVideo.Out() = PinAt(pSource.Get(), 0);
    *pGrabberIn.Out() = PinAt(pGrabber.Get(), 0);
    EXPECT_EQ(VFW_E_CANNOT_CONNECT, m_pGraph->Connect(pVideo.Get(), pGrabberIn.Get()));
}

// nRowStep is the bytes per row, padding included; the case's video pin is on the fixture's
// source.
struct STypeCase {
    const char* pszFixture;
    int nVideoPin;
    LONG nWidth;
    LONG nHeight;
    DWORD nRowStep;
};

class DshowConnectedType : public ComTest, public ::testing::WithParamInterface<STypeCase> {};

// The grabber reports RGB24 in a VideoInfo block of exactly VIDEOINFOHEADER's size, with a 40-byte
// header, 24 bits and BI_RGB. It has no pUnk, and its sample size equals the image size.
TEST_P(DshowConnectedType, Is24BitBottomUpWithPaddedRows) {
    const STypeCase& c = GetParam();
    SGrabberGraph graph;
    AM_MEDIA_TYPE mt = {};
    ASSERT_NO_FATAL_FAILURE(graph.Build(c.pszFixture, c.nVideoPin));
    ASSERT_EQ(S_OK, graph.pGrabber->GetConnectedMediaType(&mt));
    EXPECT_TRUE(mt.majortype == MEDIATYPE_Video);
    EXPECT_TRUE(mt.subtype == MEDIASUBTYPE_RGB24);
    EXPECT_TRUE(mt.formattype == FORMAT_VideoInfo);
    EXPECT_EQ(nullptr, mt.pUnk);
    ASSERT_EQ(sizeof(VIDEOINFOHEADER), mt.cbFormat);
    ASSERT_NE(nullptr, mt.pbFormat);
    const BITMAPINFOHEADER& bih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    EXPECT_EQ(40u, bih.biSize);
    EXPECT_EQ(c.nWidth, bih.biWidth);
    EXPECT_EQ(c.nHeight, bih.biHeight) << "positive: bottom-up";
    EXPECT_EQ(24, bih.biBitCount);
    EXPECT_EQ(BI_RGB, bih.biCompression);
    // Image size is row step times height. 162 pixels × 3 is 486 bytes, padded to 488, so 488 ×
    // 120 = 58560; 96 × 3 is 288 with no padding, so 288 × 64 = 18432.
    EXPECT_EQ(c.nRowStep * static_cast<DWORD>(c.nHeight), bih.biSizeImage);
    EXPECT_EQ(bih.biSizeImage, mt.lSampleSize);
    CoTaskMemFree(mt.pbFormat);
}

// Unnamed cases, so gtest numbers them.
INSTANTIATE_TEST_SUITE_P(Fixtures, DshowConnectedType,
                         ::testing::Values(STypeCase{"dshow_av.mp4", 1, 162, 120, 488},
                                           STypeCase{"dshow_video.mkv", 0, 96, 64, 288}));

// A grabber that is in the graph but has no connection has no type to report. pbFormat stays null,
// so there is nothing to free.
TEST_F(DshowGraph, ConnectedTypeNeedsAConnection) {
    ComPtr<IBaseFilter> pGrabber = AddGrabber(Rgb24Request());
    ComPtr<ISampleGrabber> pControl;
    ASSERT_EQ(S_OK, pGrabber->QueryInterface(IID_ISampleGrabber, pControl.OutVoid()));
    AM_MEDIA_TYPE mt = {};
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pControl->GetConnectedMediaType(&mt));
    EXPECT_EQ(nullptr, mt.pbFormat);
}

} // namespace
} // namespace korlan::test
