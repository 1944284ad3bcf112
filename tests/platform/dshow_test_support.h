// Shared helpers of the DirectShow layer's tests.
#ifndef KORLAN_TESTS_PLATFORM_DSHOW_TEST_SUPPORT_H
#define KORLAN_TESTS_PLATFORM_DSHOW_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dshow.h"
#ifndef _WIN32
#include "platform/dshow_fault_injection.h"
#endif
#include "support/wide_string.h"

namespace korlan::test {

inline WideString FixturePath(const char* pszName) {
    const std::string path = std::string(KORLAN_FIXTURE_DIR) + "/" + pszName;
    // Widens byte by byte, one wide code unit per char, so a name outside ASCII would not come out
    // as its UTF-16 form.
    return WideString(path.begin(), path.end()); // the fixture paths are ASCII
}

// Owns one reference.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Copying is deleted so that each held reference is released exactly once; moving hands it
    // over and leaves the source null.
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~ComPtr() { Reset(); }
    void Reset() {
        if (m_p != nullptr) {
            m_p->Release();
            m_p = nullptr;
        }
    }
    // Releases any held reference before handing out the slot, so an out-parameter call or a
    // direct assignment such as `*p.Out() = PinAt(...)` takes over a new reference without leaking
    // the old one.
    T** Out() {
        Reset();
        return &m_p;
    }
    // Gives the reference to the caller without releasing it; the ComPtr then holds nothing.
    T* Detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    // The `void**` form that CoCreateInstance and QueryInterface take.
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Initialises COM on the test's thread and leaves no injected fault behind (faults are
// injected only into our own stand-in, which Windows does not use).
class ComTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED)); }
    void TearDown() override {
#ifndef _WIN32
        // The injected faults are cleared before COM is uninitialised, so the next test starts
        // with none.
        dshow::ClearInjectedFaults();
#endif
        CoUninitialize();
    }
};

// The n-th pin of a filter (0-based), or NULL.
inline IPin* PinAt(IBaseFilter* pFilter, int nIndex) {
    // Steps the enumerator nIndex+1 times, releasing each skipped pin. For example, nIndex 1
    // fetches pin 0, releases it, then fetches pin 1. The returned pin's reference belongs to the
    // caller. A negative index, or too few pins, gives NULL.
    ComPtr<IEnumPins> pEnum;
    if (FAILED(pFilter->EnumPins(pEnum.Out())) || !pEnum) {
        return nullptr;
    }
    IPin* pPin = nullptr;
    for (int i = 0; i <= nIndex; ++i) {
        if (pPin != nullptr) {
            pPin->Release();
            pPin = nullptr;
        }
        if (pEnum->Next(1, &pPin, nullptr) != S_OK) {
            return nullptr;
        }
    }
    return pPin;
}

inline AM_MEDIA_TYPE Rgb24Request() {
    // Only the three GUIDs are set; the format pointer and size stay zero.
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB24;
    mt.formattype = FORMAT_VideoInfo;
    return mt;
}

// Records what the grabber hands over; counts its own references.
class CRecordingCallback final : public ISampleGrabberCB {
public:
    // firstRow and lastRow stay empty unless a row size was given and the buffer holds at least
    // one row.
    struct SFrame {
        double dTime;
        long nLength;
        std::chrono::steady_clock::duration wallOffset; // since Arm()
        std::vector<BYTE> firstRow;
        std::vector<BYTE> lastRow;
    };

    // nRowBytes 0 records no rows. A nonzero delay makes each BufferCB sleep, holding the calling
    // thread for that long.
    explicit CRecordingCallback(int nRowBytes = 0, std::chrono::milliseconds delay = {})
        : m_nRowBytes(nRowBytes), m_Delay(delay) {}

    // Without Arm, offsets count from construction, because m_Start is initialised then.
    void Arm() { m_Start = std::chrono::steady_clock::now(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
            AddRef();
            *ppv = this;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // The count is only tracked, never acted on: Release frees nothing, so the object must outlive
    // every holder. Refs lets a test check that references taken were given back.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_nRefs; }
    HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE BufferCB(double dTime, BYTE* pBuffer, long nLength) override {
        // Set for the whole callback, including the delay, so a test can see whether a buffer is
        // being handled at that moment.
        m_bInside = true;
        SFrame frame{dTime, nLength, std::chrono::steady_clock::now() - m_Start, {}, {}};
        // For nRowBytes 6 and nLength 24, bytes 0..5 go to firstRow and bytes 18..23 to lastRow.
        if (m_nRowBytes > 0 && nLength >= m_nRowBytes) {
            frame.firstRow.assign(pBuffer, pBuffer + m_nRowBytes);
            frame.lastRow.assign(pBuffer + nLength - m_nRowBytes, pBuffer + nLength);
        }
        {
            // The lock covers only the append. The sleep below runs outside it, so Frames and
            // FrameCount do not wait on a delayed callback.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Frames.push_back(std::move(frame));
        }
        if (m_Delay.count() > 0) {
            std::this_thread::sleep_for(m_Delay);
        }
        m_bInside = false;
        return S_OK;
    }

    std::vector<SFrame> Frames() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Returns a copy taken under the lock, so the caller can use it while callbacks go on
        // appending.
        return m_Frames;
    }
    size_t FrameCount() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Frames.size();
    }
    bool Inside() const { return m_bInside; }
    ULONG Refs() const { return m_nRefs; }

private:
    const int m_nRowBytes;
    const std::chrono::milliseconds m_Delay;
    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
    // Starts at 1 for the creator's reference.
    std::atomic<ULONG> m_nRefs{1};
    std::atomic<bool> m_bInside{false};
    std::mutex m_Mutex;
    std::vector<SFrame> m_Frames;
};

// Source -> grabber (24-bit RGB video only) -> null renderer, built as the front end builds it.
struct SGrabberGraph {
    ComPtr<IGraphBuilder> pGraph;
    ComPtr<IBaseFilter> pGrabberFilter;
    // A second interface on the same object as pGrabberFilter.
    ComPtr<ISampleGrabber> pGrabber;
    ComPtr<IBaseFilter> pSource;
    ComPtr<IBaseFilter> pNull;
    ComPtr<IMediaControl> pControl;
    ComPtr<IMediaEventEx> pEvent;
    ComPtr<IMediaSeeking> pSeeking;

    // Connects the source's pin nVideoPin; a fatal failure in the caller on any error.
    void Build(const char* pszFixture, int nVideoPin) {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         pGraph.OutVoid()));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         pGrabberFilter.OutVoid()));
        ASSERT_EQ(S_OK, pGrabberFilter->QueryInterface(IID_ISampleGrabber, pGrabber.OutVoid()));
        ASSERT_EQ(S_OK, pGraph->AddFilter(pGrabberFilter.Get(), KORLAN_WIDE("SampleGrabber")));
        const AM_MEDIA_TYPE mt = Rgb24Request();
        // Set before any connection, so the grabber input's negotiation in Connect below takes
        // only 24-bit RGB video.
        ASSERT_EQ(S_OK, pGrabber->SetMediaType(&mt));
        ASSERT_EQ(S_OK, pGraph->AddSourceFilter(FixturePath(pszFixture).c_str(), KORLAN_WIDE("Source"), pSource.Out()));
        ComPtr<IPin> pOut;
        ComPtr<IPin> pIn;
        *pOut.Out() = PinAt(pSource.Get(), nVideoPin);
        *pIn.Out() = PinAt(pGrabberFilter.Get(), 0);
        // Checked first so that a missing pin fails here rather than being passed to Connect as
        // NULL.
        ASSERT_TRUE(pOut && pIn);
        ASSERT_EQ(S_OK, pGraph->Connect(pOut.Get(), pIn.Get()));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         pNull.OutVoid()));
        ASSERT_EQ(S_OK, pGraph->AddFilter(pNull.Get(), KORLAN_WIDE("NullRenderer")));
        ComPtr<IPin> pGrabberOut;
        ComPtr<IPin> pNullIn;
        *pGrabberOut.Out() = PinAt(pGrabberFilter.Get(), 1);
        *pNullIn.Out() = PinAt(pNull.Get(), 0);
        ASSERT_EQ(S_OK, pGraph->Connect(pGrabberOut.Get(), pNullIn.Get()));
        // Keeps no copy of samples; frames reach a test only through the callback.
        ASSERT_EQ(S_OK, pGrabber->SetBufferSamples(FALSE));
        ASSERT_EQ(S_OK, pGraph->QueryInterface(IID_IMediaControl, pControl.OutVoid()));
        ASSERT_EQ(S_OK, pGraph->QueryInterface(IID_IMediaEventEx, pEvent.OutVoid()));
        ASSERT_EQ(S_OK, pGraph->QueryInterface(IID_IMediaSeeking, pSeeking.OutVoid()));
    }

    // Only removes the reference clock, so samples are not held to their presentation times; it
    // does not start the graph and must come before Run, as in PlayToEnd.
    void RunWithoutClock() {
        ComPtr<IMediaFilter> pMediaFilter;
        ASSERT_EQ(S_OK, pGraph->QueryInterface(IID_IMediaFilter, pMediaFilter.OutVoid()));
        ASSERT_EQ(S_OK, pMediaFilter->SetSyncSource(nullptr));
    }

    // Registers the callback, runs to the end and stops: the event code, or -1.
    long PlayToEnd(ISampleGrabberCB* pCallback) {
        // The second argument 1 selects BufferCB rather than SampleCB. If SetCallback fails, Run
        // is never attempted.
        if (pGrabber->SetCallback(pCallback, 1) != S_OK || pControl->Run() != S_OK) {
            return -1;
        }
        const long nCode = WaitDone();
        // The graph is stopped even after a timeout, so it is not left running.
        pControl->Stop();
        return nCode;
    }

    // Waits in 100 ms steps, as the front end does; the event code, or -1 after 30 s.
    long WaitDone() {
        // 300 waits of 100 ms each give the 30 s limit. Any result other than S_OK, such as a
        // timeout, keeps waiting.
        for (int i = 0; i < 300; ++i) {
            long nCode = 0;
            if (pEvent->WaitForCompletion(100, &nCode) == S_OK) {
                return nCode;
            }
        }
        return -1;
    }
};

} // namespace korlan::test

#endif // KORLAN_TESTS_PLATFORM_DSHOW_TEST_SUPPORT_H
