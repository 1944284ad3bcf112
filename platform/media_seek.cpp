#include "platform/media_seek.h"

#include <memory>
#include <new>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/media_time.h"

namespace korlan {
namespace {

constexpr int64_t kFirstBackOff = 1000000; // microseconds

// Packets held while looking for a key frame. A stream whose key frames lie further apart than
// this (or are not marked) is read from the file's start instead.
constexpr size_t kMaxReadAhead = size_t{64} << 20;

struct SPacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SFrameDeleter {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, SPacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, SFrameDeleter>;

PacketPtr NewPacket() {
    PacketPtr pPacket(av_packet_alloc());
    if (!pPacket) {
        throw std::bad_alloc();
    }
    return pPacket;
}

// The streams that will be read stand at the same indices in both demuxers. Their codec ids
// may differ: a demuxer refines them as it reads (MPEG-1 video becomes MPEG-2 at a sequence
// header).
bool SameStreams(const AVFormatContext* pFormat, const AVFormatContext* pOther, const std::vector<int>& anStreams) {
    for (int nIndex : anStreams) {
        if (nIndex < 0 || static_cast<unsigned>(nIndex) >= pOther->nb_streams) {
            return false;
        }
        const AVStream* pStream = pFormat->streams[nIndex];
        const AVStream* pTwin = pOther->streams[nIndex];
        if (pStream->id != pTwin->id || pStream->codecpar->codec_type != pTwin->codecpar->codec_type) {
            return false;
        }
    }
    return true;
}

} // namespace

// Where decoding one stream starts after a seek.
struct CWindowReader::SStreamProbe {
    enum EState { Pending, Whole, Late, Untimed };
    EState eState = Pending;
    bool bKeySeen = false;
    size_t nKeyPosition = 0; // of the first key packet among the held packets
    bool bDecoding = false;  // packets went to the decoder
};

CWindowReader::CWindowReader(AVFormatContext* pFormat, std::vector<int> anStreams, const AVDictionary* pOpenOptions,
                             std::optional<SFileIdentity> file)
    : m_pFormat(pFormat), m_File(file), m_anStreams(std::move(anStreams)), m_aFirstPictures(m_anStreams.size()) {
    if (av_dict_copy(&m_pOpenOptions, pOpenOptions, 0) < 0) {
        av_dict_free(&m_pOpenOptions);
        throw std::bad_alloc();
    }
}

CWindowReader::~CWindowReader() {
    ClearHeld();
    avformat_close_input(&m_pReopened);
    av_dict_free(&m_pOpenOptions);
}

int64_t CWindowReader::FileStart() const { return m_pFormat->start_time != AV_NOPTS_VALUE ? m_pFormat->start_time : 0; }

int CWindowReader::SlotOf(int nStreamIndex) const {
    for (size_t i = 0; i < m_anStreams.size(); ++i) {
        if (m_anStreams[i] == nStreamIndex) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CWindowReader::Microseconds(int64_t llStamp, int nSlot, int64_t* pllMicroseconds) const {
    return TimeAfter(llStamp, m_pFormat->streams[m_anStreams[nSlot]]->time_base, FileStart(), AV_TIME_BASE_Q,
                     AV_TIME_BASE_Q, pllMicroseconds);
}

bool CWindowReader::FirstPictureSize(size_t nSlot, int* pnWidth, int* pnHeight) const {
    const SPictureSize& size = m_aFirstPictures[nSlot];
    if (size.nWidth <= 0 || size.nHeight <= 0) {
        return false;
    }
    *pnWidth = size.nWidth;
    *pnHeight = size.nHeight;
    return true;
}

void CWindowReader::Hold(AVPacket* pPacket) {
    PacketPtr pHeld = NewPacket();
    av_packet_move_ref(pHeld.get(), pPacket);
    m_apHeld.push_back(pHeld.get());
    m_nHeldBytes += static_cast<size_t>(pHeld->size);
    pHeld.release();
}

void CWindowReader::ClearHeld() {
    for (AVPacket* pPacket : m_apHeld) {
        av_packet_free(&pPacket);
    }
    m_apHeld.clear();
    m_nHeldBytes = 0;
}

int CWindowReader::ReadPacket(AVPacket* pPacket) {
    if (m_pReopened == nullptr) {
        return av_read_frame(m_pFormat, pPacket);
    }
    for (;;) {
        const int nRead = av_read_frame(m_pReopened, pPacket);
        if (nRead < 0) {
            return nRead;
        }
        // Only the streams given are known to have twins in pFormat.
        if (SlotOf(pPacket->stream_index) >= 0) {
            av_packet_rescale_ts(pPacket, m_pReopened->streams[pPacket->stream_index]->time_base,
                                 m_pFormat->streams[pPacket->stream_index]->time_base);
            return nRead;
        }
        av_packet_unref(pPacket);
    }
}

int CWindowReader::Read(AVPacket* pPacket) {
    if (m_apHeld.empty()) {
        return m_bLost ? AVERROR_EOF : ReadPacket(pPacket);
    }
    AVPacket* pHeld = m_apHeld.front();
    m_apHeld.pop_front();
    m_nHeldBytes -= static_cast<size_t>(pHeld->size);
    av_packet_move_ref(pPacket, pHeld);
    av_packet_free(&pHeld);
    return 0;
}

bool CWindowReader::SeekNear(int64_t llStart) {
    ClearHeld();
    m_llStart = llStart;
    m_bSought = true;
    m_bLost = false;
    m_bSeekFailed = avformat_seek_file(Demuxer(), -1, INT64_MIN, SaturatingAdd(llStart, FileStart()), INT64_MAX, 0) < 0;
    return !m_bSeekFailed;
}

bool CWindowReader::SeekBefore(int64_t llTarget) {
    ClearHeld();
    const int64_t llStamp = SaturatingAdd(llTarget, FileStart());
    return avformat_seek_file(Demuxer(), -1, INT64_MIN, llStamp, llStamp, 0) >= 0;
}

bool CWindowReader::Settle(const std::vector<AVCodecContext*>& apDecoders, const std::function<bool()>& isStopped) {
    if (m_bLost) {
        return false;
    }
    if (!m_bSought) {
        SettleAtFileStart(apDecoders, isStopped);
        return true;
    }
    m_bSought = false;
    // A failed seek of a raw stream leaves the demuxer at the end of the file.
    if (m_bSeekFailed || m_llStart <= 0) {
        return ReadFromStart(apDecoders, isStopped);
    }
    std::vector<SStreamProbe> probes;
    for (int64_t llBackOff = kFirstBackOff;; llBackOff *= 2) {
        const EProbe eProbe = Probe(apDecoders, isStopped, EFrom::Window, probes);
        for (AVCodecContext* pDecoder : apDecoders) {
            avcodec_flush_buffers(pDecoder);
        }
        switch (eProbe) {
            case EProbe::Whole: DropBeforeKeyPackets(probes); return true;
            case EProbe::Stopped: return true;
            case EProbe::FromStart: return ReadFromStart(apDecoders, isStopped);
            case EProbe::Late: break;
        }
        if (llBackOff >= m_llStart || !SeekBefore(m_llStart - llBackOff)) {
            return ReadFromStart(apDecoders, isStopped);
        }
    }
}

bool CWindowReader::ReadFromStart(const std::vector<AVCodecContext*>& apDecoders,
                                  const std::function<bool()>& isStopped) {
    if (!Rewind()) {
        return false;
    }
    SettleAtFileStart(apDecoders, isStopped);
    return true;
}

void CWindowReader::SettleAtFileStart(const std::vector<AVCodecContext*>& apDecoders,
                                      const std::function<bool()>& isStopped) {
    // A raw stream cut between key frames: its packets before the first sequence header were
    // timed before the demuxer knew the stream's frame rate (MPEG video guesses one), and every
    // later time builds on theirs. Read again from the first byte, they take the rate that the
    // demuxer has learnt meanwhile.
    if (SkipToKeyPackets(apDecoders, isStopped) && IsRawStream() && SeekToFirstByte()) {
        ClearHeld();
        SkipToKeyPackets(apDecoders, isStopped);
    }
}

bool CWindowReader::SkipToKeyPackets(const std::vector<AVCodecContext*>& apDecoders,
                                     const std::function<bool()>& isStopped) {
    std::vector<SStreamProbe> probes;
    const EProbe eProbe = Probe(apDecoders, isStopped, EFrom::FileStart, probes);
    for (size_t i = 0; i < apDecoders.size(); ++i) {
        // Only a decoder that looked for its picture size here has anything to forget.
        if (probes[i].bDecoding) {
            avcodec_flush_buffers(apDecoders[i]);
        }
    }
    if (eProbe == EProbe::Stopped) {
        return false;
    }
    const size_t nHeld = m_apHeld.size();
    DropBeforeKeyPackets(probes);
    return m_apHeld.size() < nHeld;
}

CWindowReader::EProbe CWindowReader::Probe(const std::vector<AVCodecContext*>& apDecoders,
                                           const std::function<bool()>& isStopped, EFrom eFrom,
                                           std::vector<SStreamProbe>& probes) {
    probes.assign(m_anStreams.size(), SStreamProbe{});
    PacketPtr pPacket = NewPacket();
    FramePtr pFrame(av_frame_alloc());
    if (!pFrame) {
        throw std::bad_alloc();
    }
    // The first frame that a stream's decoder gives decides where its decoding starts, and
    // tells the size of its pictures.
    auto takeFirstFrame = [&](int nSlot, const AVPacket* pInput) {
        SStreamProbe& probe = probes[static_cast<size_t>(nSlot)];
        AVCodecContext* pDecoder = apDecoders[static_cast<size_t>(nSlot)];
        probe.bDecoding = true;
        avcodec_send_packet(pDecoder, pInput);
        if (avcodec_receive_frame(pDecoder, pFrame.get()) < 0) {
            return;
        }
        m_aFirstPictures[static_cast<size_t>(nSlot)] = {pFrame->width, pFrame->height};
        int64_t llStamp = pFrame->best_effort_timestamp;
        if (llStamp == AV_NOPTS_VALUE) {
            llStamp = pFrame->pts;
        }
        av_frame_unref(pFrame.get());
        if (eFrom == EFrom::FileStart) {
            probe.eState = SStreamProbe::Whole;
            return;
        }
        // Frames without times are counted from the first one, so only a read from the start
        // gives them their right times.
        int64_t llTime = 0;
        probe.eState = !Microseconds(llStamp, nSlot, &llTime) ? SStreamProbe::Untimed
                       : llTime > m_llStart                   ? SStreamProbe::Late
                                                              : SStreamProbe::Whole;
    };

    size_t nPending = probes.size();
    // Looks at one held packet of a stream still pending.
    auto examine = [&](size_t nPosition) {
        const AVPacket* pHeld = m_apHeld[nPosition];
        const int nSlot = SlotOf(pHeld->stream_index);
        SStreamProbe& probe = probes[static_cast<size_t>(nSlot)];
        if (probe.eState != SStreamProbe::Pending) {
            return;
        }
        if (!probe.bKeySeen) {
            // Packets before the first key frame cannot be decoded from here.
            if ((pHeld->flags & AV_PKT_FLAG_KEY) == 0) {
                return;
            }
            probe.bKeySeen = true;
            probe.nKeyPosition = nPosition;
            // Frames that follow a key frame but are shown before it (open GOPs) need the frames
            // before it: a key frame after the start is too late even when they are not.
            const int64_t llKey = pHeld->pts != AV_NOPTS_VALUE ? pHeld->pts : pHeld->dts;
            int64_t llKeyTime = 0;
            if (eFrom == EFrom::Window && Microseconds(llKey, nSlot, &llKeyTime) && llKeyTime > m_llStart) {
                probe.eState = SStreamProbe::Late;
            }
            // From the file's start only a decoder without a picture size needs a frame.
            const AVCodecContext* pDecoder = apDecoders[static_cast<size_t>(nSlot)];
            if (eFrom == EFrom::FileStart && pDecoder->width > 0 && pDecoder->height > 0) {
                probe.eState = SStreamProbe::Whole;
            }
        }
        if (probe.eState == SStreamProbe::Pending) {
            takeFirstFrame(nSlot, pHeld);
        }
        if (probe.eState != SStreamProbe::Pending) {
            --nPending;
        }
    };

    // Rewind leaves the file's first packet held.
    for (size_t i = 0; i < m_apHeld.size() && nPending > 0; ++i) {
        examine(i);
    }
    while (nPending > 0) {
        if (isStopped()) {
            return EProbe::Stopped;
        }
        const int nRead = ReadPacket(pPacket.get());
        if (nRead == AVERROR_EOF) {
            for (size_t i = 0; i < probes.size(); ++i) {
                if (probes[i].eState == SStreamProbe::Pending && probes[i].bKeySeen) {
                    takeFirstFrame(static_cast<int>(i), nullptr);
                }
            }
            break;
        }
        if (nRead < 0) {
            return EProbe::Stopped; // a read error or the run flag: the reading loop ends there too
        }
        if (SlotOf(pPacket->stream_index) < 0) {
            av_packet_unref(pPacket.get());
            continue;
        }
        Hold(pPacket.get());
        if (m_nHeldBytes > kMaxReadAhead) {
            return EProbe::FromStart;
        }
        examine(m_apHeld.size() - 1);
    }
    if (eFrom == EFrom::FileStart) {
        return EProbe::Whole;
    }

    EProbe eResult = EProbe::Whole;
    for (const SStreamProbe& probe : probes) {
        if (probe.eState == SStreamProbe::Untimed) {
            return EProbe::FromStart;
        }
        if (probe.eState != SStreamProbe::Whole) {
            eResult = EProbe::Late; // a stream that gave no frame at all counts as late
        }
    }
    return eResult;
}

void CWindowReader::DropBeforeKeyPackets(const std::vector<SStreamProbe>& probes) {
    std::deque<AVPacket*> apKept;
    for (size_t i = 0; i < m_apHeld.size(); ++i) {
        AVPacket* pPacket = m_apHeld[i];
        if (i < probes[static_cast<size_t>(SlotOf(pPacket->stream_index))].nKeyPosition) {
            m_nHeldBytes -= static_cast<size_t>(pPacket->size);
            av_packet_free(&pPacket);
        } else {
            apKept.push_back(pPacket);
        }
    }
    m_apHeld.swap(apKept);
}

// No seek is sure to reach a container's first packet. Containers seek to key frames, and a
// file cut between key frames starts before its first one: MP4's and AVI's seek to the start
// then fails and leaves the demuxer anywhere, even at the end of the file; Matroska's and NUT's
// lands on the first key frame. A seek to byte 0 is refused by MP4, gives AVI's packets wrong
// times and lands on a later key frame in Matroska. Nor can the stream's start time tell where
// a seek landed: a stream whose first packets carry no decoding time takes the time of the
// first packet read after any seek. So a container is opened anew; the seeks serve input that
// cannot be opened again. A raw stream is the other way round: its data starts right after its
// header, so the seek to its first byte is exact, and its demuxer keeps what it has learnt of
// the stream, where a new one times the packets before the first sequence header by a guessed
// frame rate.
bool CWindowReader::Rewind() {
    m_bSought = false;
    m_bLost = false;
    ClearHeld();
    if (IsRawStream() && SeekToFirstByte()) {
        return true;
    }
    switch (Reopen()) {
        case EReopen::Reopened: return true;
        case EReopen::Impossible: break;
        // Seeking the first demuxer is no way out here: in Matroska it can land on a later key
        // frame and still pass for the start.
        case EReopen::OtherFile: m_bLost = true; return false;
    }
    const int64_t llStart = FileStart();
    if (avformat_seek_file(Demuxer(), -1, INT64_MIN, llStart, llStart, 0) >= 0 && StandsAtFileStart(false)) {
        return true;
    }
    // A transport stream's seek to its first time can land a frame late: its data starts
    // right after the header.
    ClearHeld();
    if (SeekToFirstByte() && StandsAtFileStart(true)) {
        return true;
    }
    ClearHeld();
    m_bLost = true;
    return false;
}

// FFmpeg's seek in bytes goes no further back than the end of the header: to the first packet.
bool CWindowReader::SeekToFirstByte() {
    return avformat_seek_file(Demuxer(), -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) >= 0;
}

// Demuxers without an index of their own, which FFmpeg's generic index serves: raw elementary
// streams and the like, whose times come from parsing the stream. FFmpeg's seek in bytes does
// not report input that cannot move: that is no raw stream to seek here.
bool CWindowReader::IsRawStream() const {
    const AVFormatContext* pFormat = Demuxer();
    const int nFlags = pFormat->iformat->flags;
    return (nFlags & AVFMT_GENERIC_INDEX) != 0 && (nFlags & AVFMT_NO_BYTE_SEEK) == 0 && pFormat->pb != nullptr &&
           (pFormat->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
}

CWindowReader::EReopen CWindowReader::Reopen() {
    // Only a file can be read twice: not a stream, nor input through the caller's own I/O, nor
    // a file whose identity was not known when it was first opened.
    const AVIOContext* pInput = m_pFormat->pb;
    if ((m_pFormat->flags & AVFMT_FLAG_CUSTOM_IO) != 0 || pInput == nullptr ||
        (pInput->seekable & AVIO_SEEKABLE_NORMAL) == 0 || m_pFormat->url == nullptr || !m_File) {
        return EReopen::Impossible;
    }
    // Looked at before the open, so that nothing else is opened in the file's place: another
    // file cannot be told from the first by its codecs, and a FIFO would block the open. Only
    // the instant between this look and the open is left, as the first open has it too.
    const std::optional<SFileIdentity> before = IdentifyFile(m_pFormat->url);
    if (!before) {
        return EReopen::Impossible; // gone, or beyond examining: the checked seeks remain
    }
    if (!IsSameFile(*m_File, *before)) {
        return EReopen::OtherFile;
    }
    AVFormatContext* pFormat = avformat_alloc_context();
    if (pFormat == nullptr) {
        throw std::bad_alloc();
    }
    pFormat->interrupt_callback = m_pFormat->interrupt_callback;
    AVDictionary* pOptions = nullptr;
    if (av_dict_copy(&pOptions, m_pOpenOptions, 0) < 0) {
        av_dict_free(&pOptions);
        avformat_free_context(pFormat);
        throw std::bad_alloc();
    }
    const int nOpen = avformat_open_input(&pFormat, m_pFormat->url, m_pFormat->iformat, &pOptions);
    av_dict_free(&pOptions);
    if (nOpen < 0) {
        return EReopen::Impossible; // FFmpeg has freed the context
    }
    // And after it: whatever took the name before it is what was opened.
    const std::optional<SFileIdentity> file = IdentifyFile(m_pFormat->url);
    if (file && !IsSameFile(*before, *file)) {
        avformat_close_input(&pFormat);
        return EReopen::OtherFile;
    }
    if (!file || avformat_find_stream_info(pFormat, nullptr) < 0 || !SameStreams(m_pFormat, pFormat, m_anStreams)) {
        avformat_close_input(&pFormat);
        return EReopen::Impossible;
    }
    for (unsigned i = 0; i < pFormat->nb_streams; ++i) {
        pFormat->streams[i]->discard = i < m_pFormat->nb_streams ? m_pFormat->streams[i]->discard : AVDISCARD_ALL;
    }
    avformat_close_input(&m_pReopened);
    m_pReopened = pFormat;
    return EReopen::Reopened;
}

bool CWindowReader::StandsAtFileStart(bool bUntimedCounts) {
    PacketPtr pPacket = NewPacket();
    while (ReadPacket(pPacket.get()) >= 0) {
        if (SlotOf(pPacket->stream_index) < 0) {
            av_packet_unref(pPacket.get());
            continue;
        }
        const int64_t llFirst = m_pFormat->streams[pPacket->stream_index]->start_time;
        const int64_t llStamp = pPacket->pts != AV_NOPTS_VALUE ? pPacket->pts : pPacket->dts;
        // The first packet of a stream is a key frame shown first.
        bool bAtStart = bUntimedCounts;
        if (llStamp != AV_NOPTS_VALUE) {
            bAtStart = (pPacket->flags & AV_PKT_FLAG_KEY) != 0 && llFirst != AV_NOPTS_VALUE && llStamp <= llFirst;
        }
        Hold(pPacket.get());
        return bAtStart;
    }
    return false;
}

} // namespace korlan
