// Frames of a clip delivered through the DirectShow layer with no reference clock (as fast as
// they decode). Usage: dshow_bench [benchmark flags] CLIP. bench/dshow_bench.sh makes a 1080p
// clip, runs this and the ffmpeg program on it, and prints the ratio.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <atomic>
#include <string>

#include "platform/dshow.h"

namespace {

// Set by main from the command line before any benchmark runs.
std::string g_Clip;

// The callback lives on DeliverAllFrames's stack, so AddRef and Release return constants and never
// delete it, and QueryInterface refuses every interface.
class CCountingCallback final : public ISampleGrabberCB {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample*) override { return S_OK; }
    // SetCallback with 1 selects this method, which receives each frame's buffer; reading its last
    // byte makes the frame's memory really be touched.
    HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE* pBuffer, long nLength) override {
        m_nBytes += pBuffer[nLength - 1]; // touch the frame, as a consumer would
        ++m_nFrames;
        return S_OK;
    }
    int64_t Frames() const { return m_nFrames; }

private:
    // It is atomic because the grabber calls BufferCB from the graph's thread while Frames is read
    // by the caller.
    std::atomic<int64_t> m_nFrames{0};
    uint64_t m_nBytes = 0;
};

// Returns an AddRef'd pin of the wanted direction after skipping nSkip matching pins, or null if
// there is none; nSkip 1 gives the second output pin. Because of the && short-circuit, nSkip is
// decremented only for pins of the wanted direction.
IPin* FirstPin(IBaseFilter* pFilter, PIN_DIRECTION eWanted, int nSkip = 0) {
    IEnumPins* pEnum = nullptr;
    pFilter->EnumPins(&pEnum);
    IPin* pPin = nullptr;
    while (pEnum->Next(1, &pPin, nullptr) == S_OK) {
        PIN_DIRECTION eDirection;
        pPin->QueryDirection(&eDirection);
        if (eDirection == eWanted && nSkip-- == 0) {
            break;
        }
        pPin->Release();
        pPin = nullptr;
    }
    pEnum->Release();
    return pPin;
}

// Builds source -> grabber -> null renderer, runs without a clock and waits for the end.
int64_t DeliverAllFrames(const std::u16string& path) {
    CCountingCallback callback;
    IGraphBuilder* pGraph = nullptr;
    IBaseFilter* pGrabberFilter = nullptr;
    ISampleGrabber* pGrabber = nullptr;
    IBaseFilter* pSource = nullptr;
    IBaseFilter* pNull = nullptr;
    IMediaControl* pControl = nullptr;
    IMediaEventEx* pEvent = nullptr;
    IMediaFilter* pMediaFilter = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&pGraph));
    CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&pGrabberFilter));
    CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&pNull));
    pGrabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&pGrabber));
    pGraph->AddFilter(pGrabberFilter, u"SampleGrabber");
    pGraph->AddFilter(pNull, u"NullRenderer");
    // Setting RGB24 video before connecting makes the grabber accept only that format, so the
    // graph must convert the decoded frames.
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB24;
    mt.formattype = FORMAT_VideoInfo;
    pGrabber->SetMediaType(&mt);
    // Stays -1 if the source cannot be added or the graph will not run, and the benchmark reports
    // that as an error.
    int64_t nFrames = -1;
    if (SUCCEEDED(pGraph->AddSourceFilter(path.c_str(), u"Source", &pSource))) {
        IPin* pIn = FirstPin(pGrabberFilter, PINDIR_INPUT);
        // Each source output pin is tried in turn until one connects to the grabber's input; the
        // loop ends when the pins run out.
        for (int i = 0;; ++i) {
            IPin* pOut = FirstPin(pSource, PINDIR_OUTPUT, i);
            if (pOut == nullptr) {
                break;
            }
            const HRESULT hr = pGraph->Connect(pOut, pIn);
            pOut->Release();
            if (SUCCEEDED(hr)) {
                break;
            }
        }
        pIn->Release();
        IPin* pGrabberOut = FirstPin(pGrabberFilter, PINDIR_OUTPUT);
        IPin* pNullIn = FirstPin(pNull, PINDIR_INPUT);
        // The null renderer discards each frame after the callback has seen it.
        pGraph->Connect(pGrabberOut, pNullIn);
        pGrabberOut->Release();
        pNullIn->Release();
        pGrabber->SetBufferSamples(FALSE);
        pGrabber->SetCallback(&callback, 1);
        pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&pControl));
        pGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&pEvent));
        pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&pMediaFilter));
        // With no reference clock, samples are delivered as soon as they are decoded instead of at
        // their presentation times.
        pMediaFilter->SetSyncSource(nullptr);
        if (SUCCEEDED(pControl->Run())) {
            long nCode = 0;
            // Polls in 100 ms steps until the graph reports completion.
            while (pEvent->WaitForCompletion(100, &nCode) != S_OK) {}
            nFrames = callback.Frames();
        }
        // The graph is stopped before the callback on this stack goes out of scope.
        pControl->Stop();
    }
    // Interfaces that were never obtained stay null and are skipped.
    for (IUnknown* p : std::initializer_list<IUnknown*>{pMediaFilter, pEvent, pControl, pNull, pSource, pGrabber,
                                                        pGrabberFilter, pGraph}) {
        if (p != nullptr) {
            p->Release();
        }
    }
    return nFrames;
}

void BM_DeliverFramesWithoutClock(benchmark::State& state) {
    // Widens byte by byte, which keeps ASCII paths intact.
    const std::u16string path(g_Clip.begin(), g_Clip.end());
    int64_t nFrames = 0;
    for (auto _ : state) {
        nFrames = DeliverAllFrames(path);
        if (nFrames <= 0) {
            state.SkipWithError("the clip could not be played");
            return;
        }
    }
    state.counters["frames"] = static_cast<double>(nFrames);
}
// A single iteration plays the whole clip, so each of the three repetitions times one full
// playback.
BENCHMARK(BM_DeliverFramesWithoutClock)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the benchmark flags, so only the program name and the clip
    // remain.
    if (argc != 2) {
        fprintf(stderr, "usage: %s [benchmark flags] CLIP\n", argv[0]);
        return 2;
    }
    g_Clip = argv[1];
    // COM is initialised once for the whole process, before any graph is built.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CoUninitialize();
    return 0;
}
