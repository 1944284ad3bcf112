#ifndef _WIN32
#include "platform/dshow_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace korlan::dshow {

CDecodeChain::CDecodeChain(CPin& sourcePin, AVStream* pStream) : m_SourcePin(sourcePin), m_pStream(pStream) {}

CDecodeChain::~CDecodeChain() {
    sws_freeContext(m_pScaler);
    avcodec_free_context(&m_pCodec);
}

HRESULT CDecodeChain::Open() {
    const AVCodecParameters* pParams = m_pStream->codecpar;
    if (pParams->codec_type != AVMEDIA_TYPE_VIDEO || pParams->width <= 0 || pParams->height <= 0) {
        return VFW_E_CANNOT_CONNECT;
    }
    // A sample's length travels as a 32-bit count.
    if ((static_cast<int64_t>(pParams->width) * 3 + 3) * pParams->height > INT32_MAX) {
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
    const AVRational rate = m_pStream->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        m_Format.llAvgTimePerFrame = av_rescale(10000000, rate.den, rate.num);
    }
    // Zero-filled once: the converter never writes the row padding.
    m_Buffer.assign(m_Format.ImageSize(), 0);
    return S_OK;
}

int CDecodeChain::Send(const AVPacket* pPacket) { return avcodec_send_packet(m_pCodec, pPacket); }

int CDecodeChain::Receive(AVFrame* pFrame) { return avcodec_receive_frame(m_pCodec, pFrame); }

void CDecodeChain::Flush() { avcodec_flush_buffers(m_pCodec); }

bool CDecodeChain::Convert(const AVFrame* pFrame) {
    // A picture of another size than the connected one is scaled to it: the type stays fixed.
    m_pScaler = sws_getCachedContext(m_pScaler, pFrame->width, pFrame->height,
                                     static_cast<AVPixelFormat>(pFrame->format), m_Format.nWidth,
                                     m_Format.nHeight, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m_pScaler == nullptr) {
        return false;
    }
    // Bottom-up: the first output row is written at the end of the buffer.
    const int nStep = m_Format.RowStep();
    uint8_t* apDst[4] = {m_Buffer.data() + static_cast<size_t>(nStep) * (m_Format.nHeight - 1), nullptr, nullptr,
                         nullptr};
    const int anDstStride[4] = {-nStep, 0, 0, 0};
    return sws_scale(m_pScaler, pFrame->data, pFrame->linesize, 0, pFrame->height, apDst, anDstStride) ==
           m_Format.nHeight;
}

} // namespace korlan::dshow
#endif // _WIN32
