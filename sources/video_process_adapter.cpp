#include "sources/video_process_adapter.h"

#include <stb/stb_image_resize2.h>

#include "primitives/mirror.h"
#include "platform/wide_format.h"
#include "sources/directshow_support.h"

namespace korlan {

BITMAPINFOHEADER m_Bih = {};

namespace {

constexpr int32_t kThumbnailWidth = 100;
constexpr int32_t kThumbnailHeight = 75;

// 32-bit two's-complement arithmetic on the window bounds, as the record's fields are.
int32_t AddWrapped(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

} // namespace

int64_t DibRowStep(int32_t nWidth) { return (static_cast<int64_t>(nWidth) * 3 + 3) & ~int64_t{3}; }

SVideoProcessAdapter::SVideoProcessAdapter(SVideoSignature* pVideo, const char* pszThumbnailPath,
                                           SignVideoProgressProc pfnProgress, void* pUser,
                                           SignVideoLogProc pfnLog) noexcept
    : m_pVideo(pVideo), m_bThumbnailPending(1), m_pszThumbnailPath(pszThumbnailPath), m_pfnLog(pfnLog),
      m_pfnProgress(pfnProgress), m_pUser(pUser), m_ppState(nullptr) {
    SSignatureState** ppCell = nullptr;
    try {
        if (pVideo != nullptr) {
            ppCell = new SSignatureState*(nullptr);
            // The engine reports a window it cannot hold by returning NULL rather than throwing.
            if (CreateSignatureState(ppCell, pVideo->nLength) != nullptr) {
                m_ppState = ppCell;
                return;
            }
        }
    } catch (...) {}
    delete ppCell;
    LogQuietly(m_pfnLog, KORLAN_WIDE("SignVideoCalc:SVideoProcessAdapter::SVideoProcessAdapter(): EXCEPTION\n"));
}

SVideoProcessAdapter::~SVideoProcessAdapter() {
    try {
        if (m_pszThumbnailPath != nullptr && !m_Thumbnail.m_Pixels.empty()) {
            m_Thumbnail.SaveJpeg(m_pszThumbnailPath);
        }
        if (m_ppState != nullptr) {
            ReleaseSignatureState(m_ppState);
            m_ppState = nullptr;
        }
    } catch (...) {
        LogQuietly(m_pfnLog, KORLAN_WIDE("SVideoProcessAdapter::~SVideoProcessAdapter(): EXCEPTION\n"));
    }
}

HRESULT SVideoProcessAdapter::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_ISampleGrabberCB) || IsEqualGUID(riid, IID_IUnknown)) {
        *ppv = static_cast<ISampleGrabberCB*>(this); // the adapter's life is its owner's scope: no reference is counted
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG SVideoProcessAdapter::AddRef() { return 2; }

ULONG SVideoProcessAdapter::Release() { return 1; }

HRESULT SVideoProcessAdapter::SampleCB(double /*SampleTime*/, IMediaSample* /*pSample*/) { return S_OK; }

int SVideoProcessAdapter::AddSample(const uint8_t* pBgr, int nWidth, int nHeight, int nStride, double dSampleTime) {
    return AddFrame(m_ppState, pBgr, nWidth, nHeight, nStride, dSampleTime * 1000.0);
}

void SVideoProcessAdapter::MakeThumbnail(const uint8_t* pBgr, int32_t nWidth, int32_t nHeight, int32_t nStride) {
    m_Thumbnail.Allocate(kThumbnailWidth, kThumbnailHeight);
    if (nWidth > 0 && nHeight > 0) {
        // Three channels in, three out: the B,G,R order passes through the RGB layout unchanged.
        stbir_resize_uint8_linear(pBgr, nWidth, nHeight, nStride, m_Thumbnail.m_Pixels.data(), kThumbnailWidth,
                                  kThumbnailHeight, m_Thumbnail.m_nStride, STBIR_RGB);
    }
    m_bThumbnailPending = 0;
}

HRESULT SVideoProcessAdapter::BufferCB(double SampleTime, BYTE* pBuffer, long BufferLen) {
    if (BufferLen == 0 || pBuffer == nullptr) {
        return S_FALSE;
    }
    // Without a state there is nothing to add the frame to.
    if (m_ppState == nullptr) {
        return S_FALSE;
    }
    try {
        const int32_t nWidth = m_Bih.biWidth;
        const int32_t nHeight = m_Bih.biHeight;
        const int64_t nStep = DibRowStep(nWidth);
        if (nStep > INT32_MAX) {
            return S_FALSE;
        }
        // A buffer shorter than the format says is not read at all. A size that is not positive
        // is passed on for the mirror and the engine to refuse; neither then reads the buffer.
        if (nWidth > 0 && nHeight > 0 && (BufferLen < 0 || static_cast<int64_t>(BufferLen) < nStep * nHeight)) {
            return S_FALSE;
        }
        const auto nStride = static_cast<int32_t>(nStep);
        MirrorImageInPlace(pBuffer, nStride, SImageSize{nWidth, nHeight}, IMG_AXIS_HORIZONTAL);
        AddSample(pBuffer, nWidth, nHeight, nStride, SampleTime);

        if (SampleTime > static_cast<double>(AddWrapped(m_pVideo->nLength, -1)) && m_bThumbnailPending != 0) {
            MakeThumbnail(pBuffer, nWidth, nHeight, nStride);
        }

        const double dStart = m_pVideo->nStart;
        const double dEnd = AddWrapped(m_pVideo->nStart, m_pVideo->nLength);
        if (dStart < SampleTime && SampleTime < dEnd && m_pfnProgress != nullptr) {
            m_pfnProgress(m_pUser, (SampleTime - dStart) / m_pVideo->nLength);
        }
        return S_OK;
    } catch (...) {
        return S_FALSE; // this runs on the platform's streaming thread: nothing may escape
    }
}

} // namespace korlan
