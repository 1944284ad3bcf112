// The streaming thread of one source: reads the file from the start position, decodes the
// connected video streams, and delivers every frame from the start position up to the stop
// position downstream, paced in real time unless the graph runs without a clock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dshow_decoder.h"
#include "platform/file_identity.h"

struct AVFormatContext;

namespace korlan::dshow {

class CStreamer {
public:
    // bClock is read for every frame, so a change while running takes effect at once.
    // bAtFileStart: the demuxer has not been read since it was opened. file: its file's identity
    // before that open, if known.
    CStreamer(AVFormatContext* pFormat, std::optional<SFileIdentity> file, std::vector<CDecodeChain*> apChains,
              REFERENCE_TIME llStart, REFERENCE_TIME llStop, const std::atomic<bool>& bClock, bool bAtFileStart);
    ~CStreamer(); // stops and joins
    CStreamer(const CStreamer&) = delete;
    CStreamer& operator=(const CStreamer&) = delete;

    HRESULT Start();
    // Ends the thread and waits for it, so that no frame is delivered after the return.
    // Called on the streaming thread itself (from a callback), it only asks the thread to end.
    void Stop();
    bool OnStreamingThread() const { return m_Thread.get_id() == std::this_thread::get_id(); }
    // True once the stream has ended; *pnEventCode gets EC_COMPLETE or EC_ERRORABORT.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline, long* pnEventCode);

private:
    void ThreadMain();
    void Stream();
    // Decoded frames of one chain until it needs input; false on a decode error.
    bool Pump(CDecodeChain& chain, AVFrame* pFrame);
    void Deliver(CDecodeChain& chain, const AVFrame* pFrame, bool* pbOk);
    void Finish(long nEventCode);

    AVFormatContext* m_pFormat;
    const std::optional<SFileIdentity> m_File;
    std::vector<CDecodeChain*> m_apChains;
    std::vector<bool> m_abChainDone;
    std::vector<REFERENCE_TIME> m_allLastTime;
    const REFERENCE_TIME m_llStart;
    const REFERENCE_TIME m_llStop;
    const std::atomic<bool>& m_bClock;
    const bool m_bAtFileStart;
    int64_t m_llFileStart = 0; // the container's start, in microseconds
    std::chrono::steady_clock::time_point m_RunStart;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_bStopRequested = false;
    bool m_bDone = false;
    long m_nEventCode = 0;
    std::thread m_Thread;
};

} // namespace korlan::dshow
