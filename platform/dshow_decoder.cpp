#ifndef _WIN32
#include "platform/dshow_decoder.h"

#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/dshow_source.h"
#include "platform/media_seek.h"

namespace korlan::dshow {
namespace {

// Converted rows are as long as the width rounded up to this many pixels, plus the slack.
constexpr int kConvertedPixelAlign = 64;
constexpr int kConvertedSlack = 64;

} // namespace

CDecodeChain::CDecodeChain(CPin& sourcePin, AVStream* pStream) : m_SourcePin(sourcePin), m_pStream(pStream) {}

CDecodeChain::~CDecodeChain() {
    sws_freeContext(m_pScaler);
    avcodec_free_context(&m_pCodec);
}

HRESULT CDecodeChain::Open(CSourceFilter& source) {
    const AVCodecParameters* pParams = m_pStream->codecpar;
    if (pParams->codec_type != AVMEDIA_TYPE_VIDEO) {
        return VFW_E_CANNOT_CONNECT;
    }
    const AVCodec* pDecoder = avcodec_find_decoder(pParams->codec_id);
    if (pDecoder == nullptr) {
        return VFW_E_CANNOT_CONNECT;
    }
    m_pCodec = avcodec_alloc_context3(pDecoder);
    if (m_pCodec == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (avcodec_parameters_to_context(m_pCodec, pParams) < 0) {
        return VFW_E_CANNOT_CONNECT;
    }
    m_pCodec->pkt_timebase = m_pStream->time_base;
    m_pCodec->thread_count = 1; // the graph decodes on its one streaming thread
    if (avcodec_open2(m_pCodec, pDecoder, nullptr) < 0) {
        return VFW_E_CANNOT_CONNECT;
    }
    m_Format.nWidth = pParams->width;
    m_Format.nHeight = pParams->height;
    if (m_Format.nWidth <= 0 || m_Format.nHeight <= 0) {
        source.StartReading(); // the streams are read from the start again when they run
        CWindowReader reader(source.Format(), {m_pStream->index});
        reader.Settle({m_pCodec}, [] { return false; });
        if (!reader.FirstPictureSize(0, &m_Format.nWidth, &m_Format.nHeight)) {
            return VFW_E_CANNOT_CONNECT;
        }
    }
    // A sample's length travels as a 32-bit count.
    if ((static_cast<int64_t>(m_Format.nWidth) * 3 + 3) * m_Format.nHeight > INT32_MAX) {
        return VFW_E_CANNOT_CONNECT;
    }
    const AVRational rate = m_pStream->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        m_Format.llAvgTimePerFrame = av_rescale(10000000, rate.den, rate.num);
    }
    // Zero-filled once: the row copies never write the row padding.
    m_Buffer.assign(m_Format.ImageSize(), 0);
    m_nConvertedStep = FFALIGN(m_Format.nWidth, kConvertedPixelAlign) * 3 + kConvertedSlack;
    m_Converted.assign(static_cast<size_t>(m_nConvertedStep) * m_Format.nHeight, 0);
    return S_OK;
}

int CDecodeChain::Send(const AVPacket* pPacket) { return avcodec_send_packet(m_pCodec, pPacket); }

int CDecodeChain::Receive(AVFrame* pFrame) { return avcodec_receive_frame(m_pCodec, pFrame); }

void CDecodeChain::Flush() { avcodec_flush_buffers(m_pCodec); }

bool CDecodeChain::Convert(const AVFrame* pFrame) {
    // A picture of another size than the connected one is scaled to it: the type stays fixed.
    m_pScaler = sws_getCachedContext(m_pScaler, pFrame->width, pFrame->height,
                                     static_cast<AVPixelFormat>(pFrame->format), m_Format.nWidth, m_Format.nHeight,
                                     AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m_pScaler == nullptr) {
        return false;
    }
    uint8_t* apDst[4] = {m_Converted.data(), nullptr, nullptr, nullptr};
    const int anDstStride[4] = {m_nConvertedStep, 0, 0, 0};
    if (sws_scale(m_pScaler, pFrame->data, pFrame->linesize, 0, pFrame->height, apDst, anDstStride) !=
        m_Format.nHeight) {
        return false;
    }
    // Bottom-up: the picture's first row goes to the end of the buffer.
    const size_t nStep = static_cast<size_t>(m_Format.RowStep());
    const size_t nRowBytes = static_cast<size_t>(m_Format.nWidth) * 3;
    for (int y = 0; y < m_Format.nHeight; ++y) {
        memcpy(m_Buffer.data() + nStep * static_cast<size_t>(m_Format.nHeight - 1 - y),
               m_Converted.data() + static_cast<size_t>(m_nConvertedStep) * y, nRowBytes);
    }
    return true;
}

} // namespace korlan::dshow
#endif // _WIN32
