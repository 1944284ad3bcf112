// The decoder and converter that the graph inserts behind a compressed video pin: libavcodec
// decodes, libswscale turns each picture into a 24-bit bottom-up DIB with padded rows.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/dshow_filter.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace korlan::dshow {

class CSourceFilter;

class CDecodeChain {
public:
    CDecodeChain(CPin& sourcePin, AVStream* pStream);
    ~CDecodeChain();
    CDecodeChain(const CDecodeChain&) = delete;
    CDecodeChain& operator=(const CDecodeChain&) = delete;

    // Opens the decoder; VFW_E_CANNOT_CONNECT when the stream has none or no picture comes out
    // of it. A stream whose information lacks the picture size (its first key frame lies
    // beyond what was probed) decodes its first picture from source's file to learn it.
    HRESULT Open(CSourceFilter& source);

    const SVideoFormat& Format() const { return m_Format; }
    CPin& SourcePin() const { return m_SourcePin; }
    AVStream* Stream() const { return m_pStream; }
    AVCodecContext* Codec() const { return m_pCodec; }
    CPin* Input() const { return m_pInput; }
    void SetInput(CPin* pInput) { m_pInput = pInput; }

    // The send/receive pair of libavcodec; a NULL packet starts draining.
    int Send(const AVPacket* pPacket);
    int Receive(AVFrame* pFrame);
    void Flush();

    // Converts a decoded picture into the chain's DIB buffer; false when it cannot.
    bool Convert(const AVFrame* pFrame);
    BYTE* Buffer() { return m_Buffer.data(); }
    long BufferLength() const { return static_cast<long>(m_Buffer.size()); }

private:
    CPin& m_SourcePin;
    AVStream* m_pStream;
    CPin* m_pInput = nullptr;
    AVCodecContext* m_pCodec = nullptr;
    SwsContext* m_pScaler = nullptr;
    SVideoFormat m_Format;
    std::vector<BYTE> m_Buffer;
    // libswscale may write past the end of an output row (24 bytes at width 200): it converts
    // into these roomier top-down rows first, and only whole rows are copied into m_Buffer.
    std::vector<BYTE> m_Converted;
    int m_nConvertedStep = 0;
};

} // namespace korlan::dshow
