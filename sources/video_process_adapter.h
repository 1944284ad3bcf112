// The sample grabber's callback of SignVideoCalc: turns each bottom-up 24-bit RGB buffer
// top-down in place, adds it to the signature, reports progress and makes the thumbnail once.
#pragma once

#include <cstdint>

#include "Korlan.h"
#include "platform/com_base.h"
#include "signature/signature_state.h"
#include "sources/rgb_image.h"

namespace korlan {

/// Header of the connected video format. SignVideoCalc writes it before the graph runs and
/// BufferCB reads it for every buffer: calls of SignVideoCalc must not overlap.
extern BITMAPINFOHEADER m_Bih;

/// Bytes per row of a 24-bit DIB nWidth pixels wide: rows are padded to a multiple of 4.
int64_t DibRowStep(int32_t nWidth);

/// Lives on the stack of one SignVideoCalc call; it keeps no reference count.
struct SVideoProcessAdapter final : public ISampleGrabberCB {
    /// Creates the signature state for pVideo's window. Never throws: when the state cannot
    /// be made it logs so and goes on without one (m_ppState NULL).
    SVideoProcessAdapter(SVideoSignature* pVideo, const char* pszThumbnailPath, SignVideoProgressProc pfnProgress,
                         void* pUser, SignVideoLogProc pfnLog) noexcept;
    /// Writes the thumbnail, when one was made and a path given, and releases the state.
    virtual ~SVideoProcessAdapter();
    SVideoProcessAdapter(const SVideoProcessAdapter&) = delete;
    SVideoProcessAdapter& operator=(const SVideoProcessAdapter&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;  // always 2
    ULONG STDMETHODCALLTYPE Release() override; // always 1
    HRESULT STDMETHODCALLTYPE SampleCB(double SampleTime, IMediaSample* pSample) override;
    /// One sample of m_Bih's format: bottom-up rows of DibRowStep(biWidth) bytes. S_FALSE
    /// when the buffer was not used.
    HRESULT STDMETHODCALLTYPE BufferCB(double SampleTime, BYTE* pBuffer, long BufferLen) override;

    /// Adds a top-down B,G,R frame at dSampleTime seconds; the engine's AddFrame result.
    int AddSample(const uint8_t* pBgr, int nWidth, int nHeight, int nStride, double dSampleTime);

    SVideoSignature* m_pVideo;
    SRgbImage m_Thumbnail; // 100 x 75 once made
    int32_t m_bThumbnailPending;
    const char* m_pszThumbnailPath;
    SignVideoLogProc m_pfnLog;
    SignVideoProgressProc m_pfnProgress;
    void* m_pUser;
    SSignatureState** m_ppState; // owned; NULL when the state could not be made

private:
    void MakeThumbnail(const uint8_t* pBgr, int32_t nWidth, int32_t nHeight, int32_t nStride);
};

} // namespace korlan
