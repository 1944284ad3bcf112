/*
 * Turns each decoded FFmpeg frame into a B,G,R picture, gives it a time in seconds, places
 * thumbnails in a preview strip and passes frames inside the window to the signature engine.
 * PrepareFrameWork must run before ProcessDecodedFrame: it sizes the frame image, lays out the
 * thumbnails and creates the engine state kept in SCalcWork. Semi-planar frames first go through a
 * point scaler into a reused planar frame. Every frame then goes through a bicubic scaler into
 * frameImage. Both scalers stay cached in SCalcWork next to the keys they were built for.
 */
#include "sources/ffmpeg_frame.h"

#include <new>

#include <stb/stb_image_resize2.h>

namespace korlan {

// The engine state is released only when its cell was made; the FFmpeg free calls accept null
// pointers, so a call that stopped halfway through opening is torn down here as well.
SCalcWork::~SCalcWork() {
    if (ppState != nullptr) {
        ReleaseSignatureState(ppState);
    }
    avcodec_free_context(&pDecoderContext);
    avformat_close_input(&pFormat);
    av_frame_free(&pFrame);
    sws_freeContext(pPointScaler);
    av_frame_free(&pTempFrame);
    sws_freeContext(pBicubicScaler);
    av_packet_free(&pPacket);
    av_dict_free(&pFormatOptions);
    av_dict_free(&pDecoderOptions);
}

// Two-plane layouts map to three-plane ones with the same chroma sampling; the P010 and P016
// variants in both byte orders all map to little-endian 10-bit 4:2:0.
AVPixelFormat PlanarFormatFor(int nFormat) {
    switch (nFormat) {
        case AV_PIX_FMT_NV12:
        case AV_PIX_FMT_NV21: return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_NV16: return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_P010LE:
        case AV_PIX_FMT_P010BE:
        case AV_PIX_FMT_P016LE:
        case AV_PIX_FMT_P016BE: return AV_PIX_FMT_YUV420P10LE;
        case AV_PIX_FMT_P210LE: return AV_PIX_FMT_YUV422P10LE;
        case AV_PIX_FMT_P410LE: return AV_PIX_FMT_YUV444P10LE;
        default: return AV_PIX_FMT_NONE;
    }
}

namespace {

// The destination format and flags are not part of the key, so each cached scaler must always be
// asked for the same ones, as both callers do.
SwsContext* GetScaler(SwsContext*& pScaler, SScalerKey& key, const AVFrame* pFrame, int nDstWidth, int nDstHeight,
                      AVPixelFormat dstFormat, int nFlags) {
    const SScalerKey wanted{pFrame->width, pFrame->height, pFrame->format, nDstWidth, nDstHeight};
    if (pScaler != nullptr && key == wanted) {
        return pScaler;
    }
    pScaler = sws_getCachedContext(pScaler, pFrame->width, pFrame->height, static_cast<AVPixelFormat>(pFrame->format),
                                   nDstWidth, nDstHeight, dstFormat, nFlags, nullptr, nullptr, nullptr);
    // The key is stored even when the build fails; the null scaler then forces another attempt on
    // the next frame.
    key = wanted;
    return pScaler;
}

// Returns the planar copy of a semi-planar frame, or the frame itself when no copy is needed
// or no scaler takes it.
const AVFrame* ConvertToPlanar(const AVFrame* pFrame, SCalcWork& work) {
    const AVPixelFormat target = PlanarFormatFor(pFrame->format);
    if (target == AV_PIX_FMT_NONE) {
        return pFrame;
    }
    AVFrame*& pTemp = work.pTempFrame;
    // The planar frame is kept across frames and rebuilt only when the target format or the
    // picture size changes.
    if (pTemp != nullptr &&
        (pTemp->format != target || pTemp->width != pFrame->width || pTemp->height != pFrame->height)) {
        av_frame_free(&pTemp);
    }
    if (pTemp == nullptr) {
        pTemp = av_frame_alloc();
        if (pTemp == nullptr) {
            throw std::bad_alloc();
        }
        pTemp->format = target;
        pTemp->width = pFrame->width;
        pTemp->height = pFrame->height;
        // Without buffers the conversion would write through null planes.
        if (av_frame_get_buffer(pTemp, 32) < 0) {
            av_frame_free(&pTemp);
            throw std::bad_alloc();
        }
    }
    // The point scaler keeps the size and changes only the plane layout.
    if (GetScaler(work.pPointScaler, work.pointKey, pFrame, pFrame->width, pFrame->height, target, SWS_POINT) ==
        nullptr) {
        return pFrame;
    }
    sws_scale(work.pPointScaler, pFrame->data, pFrame->linesize, 0, pFrame->height, pTemp->data, pTemp->linesize);
    // The timestamps are copied so that FrameTime gives the copy the same time as the decoded
    // frame.
    pTemp->best_effort_timestamp = pFrame->best_effort_timestamp;
    pTemp->pts = pFrame->pts;
    return pTemp;
}

void ConvertToBgr(const AVFrame* pFrame, SCalcWork& work) {
    SRgbImage& image = work.frameImage;
    if (GetScaler(work.pBicubicScaler, work.bicubicKey, pFrame, image.m_nWidth, image.m_nHeight, AV_PIX_FMT_BGR24,
                  SWS_BICUBIC) == nullptr) {
        return; // the image keeps its previous picture
    }
    // Packed B,G,R uses only the first plane and the first stride.
    uint8_t* apDst[4] = {image.m_Pixels.data(), nullptr, nullptr, nullptr};
    const int anDstStride[4] = {image.m_nStride, 0, 0, 0};
    sws_scale(work.pBicubicScaler, pFrame->data, pFrame->linesize, 0, pFrame->height, apDst, anDstStride);
}

// Seconds from the container's start: the best-effort timestamp, else the presentation
// timestamp, else one frame after the previous frame.
double FrameTime(const AVFrame* pFrame, const SCalcWork& work) {
    // Example: a pts of 180000 with a time base of 1/90000 and a container start of 1.4 s gives
    // 2.0 − 1.4 = 0.6 s.
    if (pFrame->best_effort_timestamp != AV_NOPTS_VALUE) {
        return static_cast<double>(pFrame->best_effort_timestamp) * work.dTimeBase - work.dContainerStart;
    }
    if (pFrame->pts != AV_NOPTS_VALUE) {
        return static_cast<double>(pFrame->pts) * work.dTimeBase - work.dContainerStart;
    }
    // dCurrentTime starts at 0.0, so a first frame without any timestamp lands at dFrameStep, for
    // example 0.04 s.
    return work.dCurrentTime + work.dFrameStep;
}

void TakeThumbnail(SCalcWork& work) {
    const SRgbImage& image = work.frameImage;
    SRgbImage thumbnail;
    thumbnail.Allocate(work.thumbnail.nWidth, work.thumbnail.nHeight);
    // When the allocation is empty or the channel counts differ, the thumbnail is copied exactly
    // as Allocate left it.
    if (!thumbnail.m_Pixels.empty() && !image.m_Pixels.empty() && thumbnail.m_nChannels == image.m_nChannels) {
        stbir_resize_uint8_linear(image.m_Pixels.data(), image.m_nWidth, image.m_nHeight, image.m_nStride,
                                  thumbnail.m_Pixels.data(), thumbnail.m_nWidth, thumbnail.m_nHeight,
                                  thumbnail.m_nStride, STBIR_RGB);
    }
    // Cells are placed side by side; with a count of 2, the thumbnail goes at 2 × kStripCellPitch
    // + nOffsetX.
    CopyImageInto(work.previewStrip, thumbnail, work.nThumbnailCount * kStripCellPitch + work.thumbnail.nOffsetX,
                  work.thumbnail.nOffsetY);
    work.dNextThumbnailTime += work.dThumbnailInterval;
    ++work.nThumbnailCount;
}

} // namespace

void PrepareFrameWork(SCalcWork& work, int32_t nWidth, int32_t nHeight, int32_t nStart, int32_t nLength,
                      const double* pdDuration) {
    // Rounded up in 32-bit arithmetic, as the row step of the converted frames expects.
    work.frameImage.Allocate(static_cast<int32_t>((static_cast<uint32_t>(nWidth) + 31u) & ~31u), nHeight);
    MakePreviewStrip(work.previewStrip);
    work.thumbnail = ComputeThumbnailLayout(work.frameImage.m_nWidth, work.frameImage.m_nHeight);

    work.fWindowLength = static_cast<float>(nLength);
    // The state cell is made once and then reused by later preparations of the same work.
    if (work.ppState == nullptr) {
        work.ppState = new SSignatureState*(nullptr);
    }
    if (CreateSignatureState(work.ppState, nLength) == nullptr) {
        throw std::bad_alloc(); // callers check the length first, so only memory can be missing
    }

    work.dCurrentTime = 0.0;
    work.nThumbnailCount = 0;
    work.dWindowStart = static_cast<double>(nStart);
    // Example: a start of 30 and a length of 10 make the window 30 s to 40 s.
    work.dWindowEnd = static_cast<double>(nLength) + work.dWindowStart;
    // A window after the video's end takes its thumbnails from the last half second on. An
    // unknown duration is taken as reaching past the window.
    if (pdDuration != nullptr && work.dWindowStart > *pdDuration) {
        work.dNextThumbnailTime = *pdDuration - 0.5;
        work.dThumbnailInterval = 1.0;
    } else {
        work.dNextThumbnailTime = work.dWindowStart;
        // Example: with a start of 30 and a length of 10, thumbnails fall due at 30, 32, 34 s and
        // so on, up to kStripThumbnails of them.
        work.dThumbnailInterval = static_cast<double>(nLength) / 5.0;
    }
}

void ProcessDecodedFrame(const AVFrame* pFrame, SCalcWork& work) {
    const AVFrame* pSource = ConvertToPlanar(pFrame, work);
    ConvertToBgr(pSource, work);

    const double t = FrameTime(pSource, work);
    work.dCurrentTime = t;

    // Thumbnails follow their own schedule rather than the window, so in the after-the-end case
    // they come from frames the window never takes; a frame gives at most one thumbnail.
    if (t >= work.dNextThumbnailTime && work.nThumbnailCount < kStripThumbnails) {
        TakeThumbnail(work);
    }

    if (t < work.dWindowStart) {
        return; // before the window: neither added nor reported
    }
    const SRgbImage& image = work.frameImage;
    // The engine takes milliseconds: 31.5 s becomes 31500.
    AddFrame(work.ppState, image.m_Pixels.data(), image.m_nWidth, image.m_nHeight, image.m_nStride, t * 1000.0);
    // The first frame past the end is still added; bEndReached then stops the caller's reading and
    // decoding loops.
    if (t > work.dWindowEnd) {
        work.bEndReached = true;
    } else if (work.pfnProgress != nullptr) {
        // An empty window is done as soon as it starts (0 / 0 would report NaN).
        const double dLength = static_cast<double>(work.fWindowLength);
        work.pfnProgress(work.pUser, dLength > 0.0 ? (t - work.dWindowStart) / dLength : 1.0);
    }
}

} // namespace korlan
