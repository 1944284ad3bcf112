// SignVideoCalc2: the signature of a window of a media file, decoded with FFmpeg.
#include <cmath>
#include <memory>
#include <new>
#include <optional>

#include "platform/file_identity.h"
#include "platform/media_seek.h"
#include "signature/export_guard.h"
#include "signature/run_flag.h"
#include "signature/signature_record.h"
#include "sources/cancel_flag.h"
#include "sources/ffmpeg_frame.h"
#include "sources/log_formatted.h"
#include "sources/stored_signature.h"
#include "platform/text_conversion.h"
#include "platform/wide_format.h"

namespace korlan {

int IsAbortRequested(void* /*pOpaque*/) { return g_bEnabled.load(std::memory_order_relaxed) == 0 ? 1 : 0; }

namespace {

// A refused packet is sent again after the decoder's pending frames were taken; a decoder that
// keeps refusing gives up the packet rather than loop for ever.
constexpr int kMaxSendAttempts = 4;

// Without a known frame rate, frames without timestamps are taken as 25 per second.
constexpr double kDefaultFrameStep = 0.04;

// Every program of a transport stream is read.
void SetFormatOptions(AVDictionary** ppOptions) {
    av_dict_set(ppOptions, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
}

struct SDictionaryDeleter {
    void operator()(AVDictionary* p) const { av_dict_free(&p); }
};

std::basic_string<KorlanChar16> MakeMessagePath(const char* pszPath) {
    std::basic_string<KorlanChar16> path;
    if (pszPath == nullptr || *pszPath == '\0') {
        return path;
    }
    const int32_t n = Utf8ToUtf16(pszPath, -1, nullptr, 0);
    if (n > 0) {
        path.resize(static_cast<size_t>(n));
        Utf8ToUtf16(pszPath, -1, &path[0], n);
        path.resize(static_cast<size_t>(n) - 1);
    }
    return path;
}

// Larger of the container's and the stream's duration in seconds; false when neither is known.
bool FindDuration(const AVFormatContext* pFormat, const AVStream* pStream, double dTimeBase, double* pdSeconds) {
    bool bKnown = false;
    if (pFormat->duration != AV_NOPTS_VALUE) {
        *pdSeconds = static_cast<double>(pFormat->duration) / 1000000.0;
        bKnown = true;
    }
    if (pStream->duration != AV_NOPTS_VALUE) {
        const double dStream = static_cast<double>(pStream->duration) * dTimeBase;
        *pdSeconds = bKnown ? std::fmax(*pdSeconds, dStream) : dStream;
        bKnown = true;
    }
    return bKnown;
}

int32_t TruncateToInt32(double d) {
    if (!(d > -2147483649.0)) return d < 0 ? INT32_MIN : 0; // NaN gives 0
    if (d >= 2147483648.0) return INT32_MAX;
    return static_cast<int32_t>(d);
}

class CCalc2 {
public:
    CCalc2(SVideoSignature* pVideo, const int32_t* pbCancel, SignVideoLogProc pfnLog)
        : m_pVideo(pVideo), m_pbCancel(pbCancel), m_pfnLog(pfnLog) {}

    // Opens the file and its decoder and makes the frame and packet; false when the computation
    // cannot start.
    bool Open(const char* pszPath);
    void Prepare(SignVideoProgressProc pfnProgress, void* pUser);
    // Reads, decodes and drains; false when cancelled.
    bool Decode();
    void Store() { StoreFinalizedSignature(m_work.ppState, m_pVideo); }
    void ReleaseState() {
        ReleaseSignatureState(m_work.ppState);
        m_work.ppState = nullptr;
    }
    void SaveStrip(const KorlanChar16* pwszStripPath) const { m_work.previewStrip.SaveJpeg(pwszStripPath); }

private:
    // The opening steps in their order; those that give a bool give false when the
    // computation cannot start.
    bool OpenDemuxer(const char* pszPath);
    bool ChooseStream();
    void Seek();
    bool OpenDecoder();
    void Settle();
    void DescribeVideo();
    bool AllocateBuffers();
    const AVStream* Stream() const { return m_work.pFormat->streams[m_work.nStreamIndex]; }

    void Log(const KorlanChar16* pwszFormat) const { LogFormatted(m_pfnLog, pwszFormat, m_work.messagePath.c_str()); }
    void LogError(const KorlanChar16* pwszFormat, int nError) const;
    // Sends one packet and takes the frames it yields; false when the decoder refused it.
    bool SendPacket();
    // Takes the decoder's frames until it wants input, has no more or the window has ended;
    // false when the cancel flag stopped it (tested after each frame while draining).
    bool ReceiveFrames(const KorlanChar16* pwszErrorFormat, bool bDraining);
    bool Drain();

    SVideoSignature* m_pVideo;
    const int32_t* m_pbCancel;
    SignVideoLogProc m_pfnLog;
    SCalcWork m_work;
    std::optional<CWindowReader> m_reader; // from the chosen stream on
    std::optional<SFileIdentity> m_File;   // the file's, before it was opened
    bool m_bSeekFailureLogged = false;
    double m_dDuration = 0.0;
    bool m_bDurationKnown = false;
    int m_nWidth = 0; // of the pictures: the decoder's, else its first frame's
    int m_nHeight = 0;
};

void CCalc2::LogError(const KorlanChar16* pwszFormat, int nError) const {
    char achError[64] = {};
    av_strerror(nError, achError, sizeof(achError));
    LogFormatted(m_pfnLog, pwszFormat, m_work.messagePath.c_str(), achError);
}

bool CCalc2::Open(const char* pszPath) {
    if (!OpenDemuxer(pszPath) || !ChooseStream()) {
        return false;
    }
    Seek();
    if (!OpenDecoder()) {
        return false;
    }
    Settle();
    DescribeVideo();
    return AllocateBuffers();
}

bool CCalc2::OpenDemuxer(const char* pszPath) {
    SCalcWork& w = m_work;
    w.pFormat = avformat_alloc_context();
    w.messagePath = MakeMessagePath(pszPath);
    if (w.pFormat == nullptr) {
        Log(KORLAN_WIDE("[ERROR] [%s] Could not allocate context.\n"));
        return false;
    }
    w.pFormat->interrupt_callback.callback = IsAbortRequested;
    w.pFormat->interrupt_callback.opaque = nullptr;
    SetFormatOptions(&w.pFormatOptions);
    // Taken before the open: should another file take the name meanwhile, the reader will not
    // open it in this one's place.
    m_File = IdentifyFile(pszPath);
    // On failure FFmpeg frees the context and clears the pointer.
    if (avformat_open_input(&w.pFormat, pszPath, nullptr, &w.pFormatOptions) < 0) {
        return false;
    }
    av_format_inject_global_side_data(w.pFormat);
    return avformat_find_stream_info(w.pFormat, nullptr) >= 0;
}

// The best video stream and the clock of its frames.
bool CCalc2::ChooseStream() {
    SCalcWork& w = m_work;
    w.nStreamIndex = av_find_best_stream(w.pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (w.nStreamIndex < 0) {
        Log(KORLAN_WIDE("[ERROR] [%s] Could not find video stream.\n"));
        return false;
    }
    const AVStream* pStream = Stream();
    w.dTimeBase = static_cast<double>(pStream->time_base.num) / static_cast<double>(pStream->time_base.den);
    const bool bStartKnown = w.pFormat->start_time != AV_NOPTS_VALUE;
    w.dContainerStart = bStartKnown ? static_cast<double>(w.pFormat->start_time) / 1000000.0 : 0.0;
    const AVRational rate = pStream->avg_frame_rate;
    w.dFrameStep = rate.num > 0 && rate.den > 0 ? 1.0 / (static_cast<double>(rate.num) / static_cast<double>(rate.den))
                                                : kDefaultFrameStep;
    return true;
}

// A window from the start needs no seek: the demuxer stands there already, and seeking to the
// start can land past the first key frame (MPEG-TS) or fail (raw streams). Where the seek
// really left the decoding is checked once the decoder is open. A failed seek is logged and
// the reading goes on from wherever the demuxer stands.
void CCalc2::Seek() {
    SCalcWork& w = m_work;
    // The reader may open the file again, as it was opened here.
    AVDictionary* pOptions = nullptr;
    SetFormatOptions(&pOptions);
    const std::unique_ptr<AVDictionary, SDictionaryDeleter> pOwnedOptions(pOptions);
    m_reader.emplace(w.pFormat, std::vector<int>{w.nStreamIndex}, pOptions, m_File);
    if (m_pVideo->nStart != 0 && !m_reader->SeekNear(static_cast<int64_t>(m_pVideo->nStart) * 1000000)) {
        Log(KORLAN_WIDE("[ERROR] [%s] Could not seek to position.\n"));
        m_bSeekFailureLogged = true;
    }
}

bool CCalc2::OpenDecoder() {
    SCalcWork& w = m_work;
    const AVStream* pStream = Stream();
    const int nCodecId = static_cast<int>(pStream->codecpar->codec_id);
    const AVCodec* pDecoder = avcodec_find_decoder(pStream->codecpar->codec_id);
    if (pDecoder == nullptr) {
        LogFormatted(m_pfnLog, KORLAN_WIDE("[ERROR] [%s] Could not find decoder (%d).\n"), w.messagePath.c_str(),
                     nCodecId);
        return false;
    }
    w.pDecoderContext = avcodec_alloc_context3(pDecoder);
    if (w.pDecoderContext == nullptr) {
        LogFormatted(m_pfnLog, KORLAN_WIDE("[ERROR] [%s] Could not allocate decoder context (%d).\n"),
                     w.messagePath.c_str(), nCodecId);
        return false;
    }
    if (avcodec_parameters_to_context(w.pDecoderContext, pStream->codecpar) < 0) {
        Log(KORLAN_WIDE("[ERROR] [%s] Could not copy codec parameters to decoder context.\n"));
        return false;
    }
    av_dict_set(&w.pDecoderOptions, "refcounted_frames", "0", 0);
    if (avcodec_open2(w.pDecoderContext, pDecoder, &w.pDecoderOptions) < 0) {
        Log(KORLAN_WIDE("[ERROR] [%s] Could not open codec.\n"));
        return false;
    }
    return true;
}

// Where decoding really starts: at the window's first frame, or at the first key packet when
// reading from the file's start. A stream whose first key frame lies beyond what the stream
// information read has no picture size yet: settling decodes its first frame for it. A reader
// that cannot get back to the file's start reads nothing more; that is a failed seek too.
void CCalc2::Settle() {
    const AVCodecContext* pDecoder = m_work.pDecoderContext;
    m_nWidth = pDecoder->width;
    m_nHeight = pDecoder->height;
    if (!m_reader->Settle({m_work.pDecoderContext}, [this] { return IsCancelRequested(m_pbCancel); }) &&
        !m_bSeekFailureLogged) {
        Log(KORLAN_WIDE("[ERROR] [%s] Could not seek to position.\n"));
    }
    if (m_nWidth <= 0 || m_nHeight <= 0) {
        m_reader->FirstPictureSize(0, &m_nWidth, &m_nHeight);
    }
}

// The record learns the video's size and duration before the buffers are made, so a failure
// to make them leaves these fields written.
void CCalc2::DescribeVideo() {
    const SCalcWork& w = m_work;
    m_pVideo->nWidth = m_nWidth;
    m_pVideo->nHeight = m_nHeight;
    m_bDurationKnown = FindDuration(w.pFormat, Stream(), w.dTimeBase, &m_dDuration);
    m_pVideo->nDuration = m_bDurationKnown ? TruncateToInt32(m_dDuration) : 0;
}

bool CCalc2::AllocateBuffers() {
    SCalcWork& w = m_work;
    w.pFrame = av_frame_alloc();
    if (w.pFrame == nullptr) {
        Log(KORLAN_WIDE("[ERROR] [%s] Could not allocate frame.\n"));
        return false;
    }
    w.pPacket = av_packet_alloc();
    if (w.pPacket == nullptr) {
        Log(KORLAN_WIDE("[ERROR] [%s] Could not allocate packet.\n"));
        return false;
    }
    return true;
}

void CCalc2::Prepare(SignVideoProgressProc pfnProgress, void* pUser) {
    PrepareFrameWork(m_work, m_nWidth, m_nHeight, m_pVideo->nStart, m_pVideo->nLength,
                     m_bDurationKnown ? &m_dDuration : nullptr);
    m_work.pfnProgress = pfnProgress;
    m_work.pUser = pUser;
}

bool CCalc2::ReceiveFrames(const KorlanChar16* pwszErrorFormat, bool bDraining) {
    SCalcWork& w = m_work;
    for (;;) {
        const int nResult = avcodec_receive_frame(w.pDecoderContext, w.pFrame);
        if (nResult == AVERROR(EAGAIN) || nResult == AVERROR_EOF) {
            return true;
        }
        if (nResult < 0) {
            LogError(pwszErrorFormat, nResult);
            return true;
        }
        ProcessDecodedFrame(w.pFrame, w);
        av_frame_unref(w.pFrame);
        if (bDraining && IsCancelRequested(m_pbCancel)) {
            return false;
        }
        if (w.bEndReached) {
            return true;
        }
    }
}

bool CCalc2::SendPacket() {
    SCalcWork& w = m_work;
    for (int nAttempt = 1;; ++nAttempt) {
        const int nResult = avcodec_send_packet(w.pDecoderContext, w.pPacket);
        if (nResult < 0 && nResult != AVERROR(EAGAIN)) {
            LogError(KORLAN_WIDE("[ERROR] [%s] Error sending packet to decoder (%S)\n"), nResult);
            return false;
        }
        ReceiveFrames(KORLAN_WIDE("[ERROR] [%s] Error receiving frame (%S)\n"), false);
        if (nResult != AVERROR(EAGAIN) || w.bEndReached || nAttempt == kMaxSendAttempts) {
            return true;
        }
    }
}

bool CCalc2::Drain() {
    SCalcWork& w = m_work;
    if (IsCancelRequested(m_pbCancel)) {
        return false;
    }
    if (!w.bEndReached) {
        avcodec_send_packet(w.pDecoderContext, nullptr);
        if (IsCancelRequested(m_pbCancel)) {
            return false;
        }
        if (!ReceiveFrames(KORLAN_WIDE("[ERROR] [%s] Error receiving flushed frame (%S)\n"), true)) {
            return false;
        }
    }
    return !IsCancelRequested(m_pbCancel);
}

bool CCalc2::Decode() {
    SCalcWork& w = m_work;
    // A failing read (end of file, read error, or the run flag through IsAbortRequested) ends
    // the reading like the end of the file.
    while (m_reader->Read(w.pPacket) >= 0) {
        if (IsCancelRequested(m_pbCancel)) {
            return false;
        }
        // The interrupt may have cut this packet short: it ends the reading like a failed read.
        if (IsAbortRequested(nullptr) != 0) {
            av_packet_unref(w.pPacket);
            break;
        }
        if (w.pPacket->stream_index == w.nStreamIndex && !SendPacket()) {
            av_packet_unref(w.pPacket);
            break;
        }
        av_packet_unref(w.pPacket);
        if (w.bEndReached) {
            break;
        }
    }
    return Drain();
}

int32_t CalcSignature(const char* pszPath, SVideoSignature* pVideo, const KorlanChar16* pwszStripPath,
                      const int32_t* pbCancel, SignVideoProgressProc pfnProgress, void* pUser,
                      SignVideoLogProc pfnLog) {
    if (pszPath == nullptr || pVideo == nullptr || pbCancel == nullptr || !IsComputableWindow(*pVideo)) {
        return 0;
    }
    CCalc2 calc(pVideo, pbCancel, pfnLog);
    if (!calc.Open(pszPath)) {
        return 0;
    }
    calc.Prepare(pfnProgress, pUser);
    if (calc.Decode()) {
        calc.Store();
    }
    calc.ReleaseState();
    calc.SaveStrip(pwszStripPath);
    return 1;
}

} // namespace
} // namespace korlan

extern "C" KORLAN_API int32_t KORLAN_CALL SignVideoCalc2(const char* pszPath, SVideoSignature* pVideo,
                                                         const KorlanChar16* pwszStripPath, void* /*pReserved1*/,
                                                         void* /*pReserved2*/, const int32_t* pbCancel,
                                                         SignVideoProgressProc pfnProgress, void* pUser,
                                                         SignVideoLogProc pfnLog) {
    // Memory running out anywhere gives 0; everything was released on the way out.
    return korlan::GuardExport(
        0, [&] { return korlan::CalcSignature(pszPath, pVideo, pwszStripPath, pbCancel, pfnProgress, pUser, pfnLog); });
}
