// The per-frame step of SignVideoCalc2 and the working values it shares with the call.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "Korlan.h"
#include "signature/signature_state.h"
#include "sources/preview_strip.h"
#include "sources/rgb_image.h"

namespace korlan {

/// What a cached scaler was made for. FFmpeg's own cache compares against a context whose
/// source format it has rewritten for full-range (yuvj) input, so it would rebuild the scaler
/// for every such frame; this key keeps the scaler while the request stays the same.
struct SScalerKey {
    int nWidth = 0;
    int nHeight = 0;
    int nFormat = AV_PIX_FMT_NONE;
    int nDstWidth = 0;
    int nDstHeight = 0;
    bool operator==(const SScalerKey& o) const {
        return nWidth == o.nWidth && nHeight == o.nHeight && nFormat == o.nFormat && nDstWidth == o.nDstWidth &&
               nDstHeight == o.nDstHeight;
    }
};

/// Everything one SignVideoCalc2 call works with. All of it is local to the call; the
/// destructor releases what is still held: the engine's state, then decoder, demuxer, frame,
/// scalers and temporary frame, packet, options, and last the images.
struct SCalcWork {
    SCalcWork() = default;
    SCalcWork(const SCalcWork&) = delete;
    SCalcWork& operator=(const SCalcWork&) = delete;
    ~SCalcWork();

    std::basic_string<KorlanChar16> messagePath; // the media path as shown in log lines

    AVFormatContext* pFormat = nullptr;
    AVDictionary* pFormatOptions = nullptr;
    int nStreamIndex = -1;
    AVCodecContext* pDecoderContext = nullptr;
    AVDictionary* pDecoderOptions = nullptr;
    AVFrame* pFrame = nullptr;
    AVPacket* pPacket = nullptr;

    double dTimeBase = 0.0;       // seconds per timestamp unit of the stream
    double dContainerStart = 0.0; // seconds; frame times count from here
    double dFrameStep = 0.04;     // seconds between frames that carry no timestamp

    AVFrame* pTempFrame = nullptr;        // planar copy of a semi-planar frame
    SwsContext* pPointScaler = nullptr;   // semi-planar to planar
    SwsContext* pBicubicScaler = nullptr; // to B,G,R
    SScalerKey pointKey;
    SScalerKey bicubicKey;
    SRgbImage frameImage; // width rounded up to a multiple of 32

    SRgbImage previewStrip;
    SThumbnailLayout thumbnail;
    double dNextThumbnailTime = 0.0;
    double dThumbnailInterval = 0.0;
    int32_t nThumbnailCount = 0;

    SSignatureState** ppState = nullptr; // the engine's state cell
    double dWindowStart = 0.0;
    double dWindowEnd = 0.0;
    float fWindowLength = 0.0f; // divisor of the progress fraction
    double dCurrentTime = 0.0;  // time of the last frame, seconds
    bool bEndReached = false;   // a frame past the window's end was seen

    SignVideoProgressProc pfnProgress = nullptr;
    void* pUser = nullptr;
};

/// Sets up the per-frame values for a decoder of nWidth x nHeight and the window nStart ...
/// nStart + nLength seconds: the frame image, the preview strip, the thumbnail schedule and
/// the engine's state. pdDuration is the video's duration in seconds, or NULL when unknown.
/// Throws std::bad_alloc when memory runs out.
void PrepareFrameWork(SCalcWork& work, int32_t nWidth, int32_t nHeight, int32_t nStart, int32_t nLength,
                      const double* pdDuration);

/// The planar format that a semi-planar frame is first converted to, or AV_PIX_FMT_NONE for
/// formats that go to B,G,R directly.
AVPixelFormat PlanarFormatFor(int nFormat);

/// Converts one decoded frame to B,G,R, gives it its time, takes a thumbnail when one is due,
/// hands it to the engine when it lies in the window and reports progress. Throws
/// std::bad_alloc when memory runs out.
void ProcessDecodedFrame(const AVFrame* pFrame, SCalcWork& work);

/// FFmpeg's interrupt callback: 1 (stop reading) once the library's run flag is cleared.
int IsAbortRequested(void* pOpaque);

} // namespace korlan
