#ifndef _WIN32
#include "platform/dshow_streaming.h"

#include <algorithm>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/dshow_fault_injection.h"
#include "platform/media_seek.h"
#include "platform/media_time.h"

namespace korlan::dshow {
namespace {

constexpr AVRational kMediaTimeBase = {1, 10000000}; // 100-ns units

// A frame is never held back longer than this (31 years) however far its time lies ahead, so
// that its due time stays within the clock's range.
constexpr int64_t kMaxPacingMicroseconds = int64_t{1} << 50;

struct SPacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SFrameDeleter {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};

} // namespace

CStreamer::CStreamer(AVFormatContext* pFormat, std::optional<SFileIdentity> file, std::vector<CDecodeChain*> apChains,
                     REFERENCE_TIME llStart, REFERENCE_TIME llStop, const std::atomic<bool>& bClock, bool bAtFileStart)
    : m_pFormat(pFormat), m_File(file), m_apChains(std::move(apChains)), m_abChainDone(m_apChains.size(), false),
      m_allLastTime(m_apChains.size(), AV_NOPTS_VALUE), m_llStart(llStart), m_llStop(llStop), m_bClock(bClock),
      m_bAtFileStart(bAtFileStart) {
    if (pFormat->start_time != AV_NOPTS_VALUE) {
        m_llFileStart = pFormat->start_time;
    }
}

CStreamer::~CStreamer() { Stop(); }

HRESULT CStreamer::Start() {
    m_RunStart = std::chrono::steady_clock::now();
    // Held until m_Thread is set, so that the thread can recognise itself from its first frame.
    std::lock_guard<std::mutex> lock(m_Mutex);
    try {
        m_Thread = std::thread(&CStreamer::ThreadMain, this);
    } catch (const std::system_error&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void CStreamer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStopRequested = true;
    }
    m_Changed.notify_all();
    if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) {
        m_Thread.join();
    }
}

bool CStreamer::WaitUntil(std::chrono::steady_clock::time_point deadline, long* pnEventCode) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait_until(lock, deadline, [this] { return m_bDone; });
    if (m_bDone) {
        *pnEventCode = m_nEventCode;
    }
    return m_bDone;
}

void CStreamer::ThreadMain() {
    { std::lock_guard<std::mutex> started(m_Mutex); }
    try {
        Stream();
    } catch (...) {
        Finish(EC_ERRORABORT);
    }
}

void CStreamer::Finish(long nEventCode) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_bDone) {
            return;
        }
        m_bDone = true;
        m_nEventCode = nEventCode;
    }
    m_Changed.notify_all();
}

void CStreamer::Stream() {
    std::unique_ptr<AVPacket, SPacketDeleter> pPacket(av_packet_alloc());
    std::unique_ptr<AVFrame, SFrameDeleter> pFrame(av_frame_alloc());
    if (!pPacket || !pFrame) {
        Finish(EC_ERRORABORT);
        return;
    }
    auto stopRequested = [this] {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_bStopRequested;
    };
    for (unsigned i = 0; i < m_pFormat->nb_streams; ++i) {
        m_pFormat->streams[i]->discard = AVDISCARD_ALL;
    }
    for (CDecodeChain* pChain : m_apChains) {
        pChain->Stream()->discard = AVDISCARD_DEFAULT;
        pChain->Flush();
    }
    // Decoding begins at a point from which every frame from the start on comes out; the
    // frames before the start are decoded and not delivered.
    std::vector<int> anStreams;
    std::vector<AVCodecContext*> apDecoders;
    for (CDecodeChain* pChain : m_apChains) {
        anStreams.push_back(pChain->Stream()->index);
        apDecoders.push_back(pChain->Codec());
    }
    CWindowReader reader(m_pFormat, std::move(anStreams), nullptr, m_File);
    if (m_llStart > 0) {
        reader.SeekNear(m_llStart / 10); // microseconds
    } else if (!m_bAtFileStart) {
        reader.Rewind();
    }
    // A reader that cannot get back to the file's start has nothing to deliver.
    if (!reader.Settle(apDecoders, stopRequested)) {
        Finish(EC_ERRORABORT);
        return;
    }

    auto allDone = [this] {
        for (bool bDone : m_abChainDone) {
            if (!bDone) {
                return false;
            }
        }
        return true;
    };

    // A decode error ends the reading; the frames still inside the decoders come out as at the
    // end of the file, and the stream then ends with the error.
    bool bDecodeError = false;
    while (!bDecodeError && !allDone() && !stopRequested()) {
        if (reader.Read(pPacket.get()) < 0) {
            break; // the end of the file, or a read error that ends it the same way
        }
        for (size_t i = 0; i < m_apChains.size() && !bDecodeError; ++i) {
            if (m_abChainDone[i] || m_apChains[i]->Stream()->index != pPacket->stream_index) {
                continue;
            }
            SInjectedFault fault;
            bDecodeError = TakeInjectedFault(EComOperation::Decode, &fault) || m_apChains[i]->Send(pPacket.get()) < 0 ||
                           !Pump(*m_apChains[i], pFrame.get());
        }
        av_packet_unref(pPacket.get());
    }
    av_packet_unref(pPacket.get());
    for (size_t i = 0; i < m_apChains.size() && !stopRequested(); ++i) {
        if (!m_abChainDone[i] && (m_apChains[i]->Send(nullptr) < 0 || !Pump(*m_apChains[i], pFrame.get()))) {
            bDecodeError = true;
        }
    }
    Finish(stopRequested() ? EC_USERABORT : bDecodeError ? EC_ERRORABORT : EC_COMPLETE);
}

bool CStreamer::Pump(CDecodeChain& chain, AVFrame* pFrame) {
    for (;;) {
        const int nResult = chain.Receive(pFrame);
        if (nResult == AVERROR(EAGAIN) || nResult == AVERROR_EOF) {
            return true;
        }
        if (nResult < 0) {
            return false;
        }
        bool bOk = true;
        Deliver(chain, pFrame, &bOk);
        av_frame_unref(pFrame);
        if (!bOk) {
            return false;
        }
    }
}

void CStreamer::Deliver(CDecodeChain& chain, const AVFrame* pFrame, bool* pbOk) {
    size_t nChain = 0;
    while (m_apChains[nChain] != &chain) {
        ++nChain;
    }
    if (m_abChainDone[nChain]) {
        return;
    }
    // Media time from the file's start, as the front end's FFmpeg path counts it.
    // A frame without a time comes one frame after the previous one.
    REFERENCE_TIME llTime = 0;
    int64_t llStamp = pFrame->best_effort_timestamp;
    if (llStamp == AV_NOPTS_VALUE) {
        llStamp = pFrame->pts;
    }
    if (!TimeAfter(llStamp, chain.Stream()->time_base, m_llFileStart, AV_TIME_BASE_Q, kMediaTimeBase, &llTime)) {
        llTime = m_allLastTime[nChain] != AV_NOPTS_VALUE
                     ? SaturatingAdd(m_allLastTime[nChain], chain.Format().llAvgTimePerFrame)
                     : 0;
    }
    m_allLastTime[nChain] = llTime;
    if (llTime < m_llStart) {
        return;
    }
    if (llTime >= m_llStop) {
        m_abChainDone[nChain] = true;
        return;
    }
    if (m_bClock.load(std::memory_order_relaxed)) {
        const auto due =
            m_RunStart + std::chrono::microseconds(std::min((llTime - m_llStart) / 10, kMaxPacingMicroseconds));
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait_until(lock, due, [this] { return m_bStopRequested; });
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_bStopRequested) {
            return;
        }
    }
    if (!chain.Convert(pFrame)) {
        *pbOk = false;
        return;
    }
    const SSample sample = {static_cast<double>(llTime) / 1e7, chain.Buffer(), chain.BufferLength()};
    CPin* pInput = chain.Input();
    pInput->Owner().Receive(*pInput, sample);
}

} // namespace korlan::dshow
#endif // _WIN32
