// Reading a demuxer from a window that starts mid-file. FFmpeg's seek lands where the
// container's index points: in MPEG-TS that can be past the window's first key frame, and a raw
// stream cannot seek at all. This reader checks where decoding really starts and steps back
// until every frame of the window can be decoded, or reads from the file's start. Where no seek
// can be shown to reach the file's first packet (a recording cut between key frames, in a
// container that seeks only to key frames), it opens the file anew and reads from that, when its
// name still leads to the file that was first opened (grown or not).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/file_identity.h"

struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVPacket;

namespace korlan {

class CWindowReader {
public:
    /// pFormat is an open demuxer, not owned; anStreams are the streams that will be decoded;
    /// pOpenOptions (copied; may be NULL) are the options pFormat was opened with; file is the
    /// identity its file had before it was opened (IdentifyFile): without it the file is never
    /// opened again. Reading goes on from where the demuxer stands until SeekNear or Rewind
    /// moves it.
    CWindowReader(AVFormatContext* pFormat, std::vector<int> anStreams, const AVDictionary* pOpenOptions = nullptr,
                  std::optional<SFileIdentity> file = std::nullopt);
    ~CWindowReader();
    CWindowReader(const CWindowReader&) = delete;
    CWindowReader& operator=(const CWindowReader&) = delete;

    /// The demuxer's own seek to llStart microseconds after the file's start (stream -1,
    /// target between INT64_MIN and INT64_MAX, flags 0); false when it refused. Settle() then
    /// checks where that left the decoding.
    bool SeekNear(int64_t llStart);

    /// After SeekNear: decodes ahead until each stream gives its first frame, and steps back
    /// (1 s, 2 s, 4 s ... before the start) while a frame of the window would be lost; reads
    /// from the file's start when the seek failed, the frames carry no times, or stepping back
    /// reaches the start. Reading from the file's start (no SeekNear, or after Rewind), it
    /// drops each stream's packets before its first key packet: a recording cut between key
    /// frames begins with packets that no decoder can use; a raw stream that began so is read
    /// once more from its first byte, so that its times follow what the demuxer has learnt of
    /// it. A decoder that does not know its picture size yet decodes its first frame
    /// (FirstPictureSize). apDecoders are the open
    /// decoders of the streams, in their order; they are left flushed. isStopped is asked
    /// between packets; once it answers true the reader stays where it is. False when the
    /// reader could not get back to the file's start (see Rewind).
    bool Settle(const std::vector<AVCodecContext*>& apDecoders, const std::function<bool()>& isStopped);

    /// The size of the first picture that settling decoded for stream nSlot; false when none
    /// was decoded.
    bool FirstPictureSize(size_t nSlot, int* pnWidth, int* pnHeight) const;

    /// Back to the file's first packet. A raw stream is sought to its first byte; a container
    /// is opened anew, when its name still leads to the file first opened (IsSameFile, looked
    /// at before the open and after it); input that cannot be opened again is sought to its
    /// start or to byte 0 when the first packet read shows it got there. False when none of
    /// them works (a stream that cannot seek, a file gone, another file or a FIFO in its place,
    /// the file become shorter); the reader then gives no more packets, as at the end of the
    /// file.
    bool Rewind();

    /// The next packet, with av_read_frame's result: the packets that settling read come
    /// first, without those that no decoder could use. Read from a file opened anew, only the
    /// streams given are read, with the stream indices and time bases of pFormat.
    int Read(AVPacket* pPacket);

private:
    enum class EProbe { Whole, Late, FromStart, Stopped };
    // Where the probed packets stand: after a seek into the window, or at the file's start.
    enum class EFrom { Window, FileStart };
    // What opening the file again came to: a new demuxer, input that cannot be opened again
    // (it may still be sought), or a file that is not the one first opened.
    enum class EReopen { Reopened, Impossible, OtherFile };
    struct SStreamProbe;

    EProbe Probe(const std::vector<AVCodecContext*>& apDecoders, const std::function<bool()>& isStopped, EFrom eFrom,
                 std::vector<SStreamProbe>& probes);
    bool SeekBefore(int64_t llTarget);
    bool ReadFromStart(const std::vector<AVCodecContext*>& apDecoders, const std::function<bool()>& isStopped);
    // Standing at the file's start: drops the packets before each stream's first key packet.
    void SettleAtFileStart(const std::vector<AVCodecContext*>& apDecoders, const std::function<bool()>& isStopped);
    // True when it dropped any.
    bool SkipToKeyPackets(const std::vector<AVCodecContext*>& apDecoders, const std::function<bool()>& isStopped);
    // Reads the first packet of the streams (held) and tells whether it is their first one.
    // bUntimedCounts: a packet without times is taken as the first.
    bool StandsAtFileStart(bool bUntimedCounts);
    // Opens the file again, with the same demuxer and options, as the source of packets.
    EReopen Reopen();
    bool IsRawStream() const;
    bool SeekToFirstByte();
    // The next packet of the demuxer in use: pFormat's, or after Reopen the new one's, in
    // pFormat's terms.
    int ReadPacket(AVPacket* pPacket);
    void DropBeforeKeyPackets(const std::vector<SStreamProbe>& probes);
    int SlotOf(int nStreamIndex) const;
    AVFormatContext* Demuxer() const { return m_pReopened != nullptr ? m_pReopened : m_pFormat; }
    int64_t FileStart() const;
    // Microseconds after the file's start (saturated); false when the stamp is missing.
    bool Microseconds(int64_t llStamp, int nSlot, int64_t* pllMicroseconds) const;
    void Hold(AVPacket* pPacket);
    void ClearHeld();

    AVFormatContext* m_pFormat;
    AVFormatContext* m_pReopened = nullptr; // owned; read instead of m_pFormat once set
    AVDictionary* m_pOpenOptions = nullptr;
    std::optional<SFileIdentity> m_File; // before the first open
    std::vector<int> m_anStreams;
    std::deque<AVPacket*> m_apHeld; // read ahead, handed out first
    size_t m_nHeldBytes = 0;
    int64_t m_llStart = 0;
    bool m_bSought = false;
    bool m_bSeekFailed = false;
    bool m_bLost = false; // no way back to the file's start: nothing more is read
    struct SPictureSize {
        int nWidth = 0;
        int nHeight = 0;
    };
    std::vector<SPictureSize> m_aFirstPictures; // per stream; 0 x 0 until one is decoded
};

} // namespace korlan
