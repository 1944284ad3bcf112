#include "sources/rgb_image.h"

#include <cstdio>

#include <stb/stb_image_write.h>

#include "platform/wide_path.h"

namespace korlan {

namespace {

constexpr int kJpegQuality = 90;

// The packed R,G,B copy that stb's JPEG writer reads.
std::vector<uint8_t> MakePackedRgb(const SRgbImage& image) {
    const int32_t nRowBytes = image.m_nWidth * image.m_nChannels;
    std::vector<uint8_t> rgb(static_cast<size_t>(static_cast<int64_t>(nRowBytes) * image.m_nHeight), 0);
    image.CopyToRgb(rgb.data());
    return rgb;
}

} // namespace

void SRgbImage::Allocate(int32_t nWidth, int32_t nHeight) {
    m_nHeight = nHeight;
    m_nStride = static_cast<int32_t>(static_cast<int64_t>(nWidth) * 3);
    m_nWidth = nWidth;
    m_nChannels = 3;
    const int64_t nBytes = static_cast<int64_t>(m_nStride) * nHeight;
    // A negative count turns into a huge size_t, which assign refuses with std::length_error.
    m_Pixels.assign(static_cast<size_t>(nBytes), 0);
}

void SRgbImage::CopyToRgb(uint8_t* pOut) const {
    const int32_t nRowBytes = m_nWidth * m_nChannels;
    for (int32_t y = 0; y < m_nHeight; ++y) {
        const uint8_t* pSrc = m_Pixels.data() + static_cast<int64_t>(y) * m_nStride;
        uint8_t* pDst = pOut + static_cast<int64_t>(y) * nRowBytes;
        for (int32_t x = 0; x < m_nWidth; ++x) {
            pDst[3 * x + 0] = pSrc[3 * x + 2];
            pDst[3 * x + 1] = pSrc[3 * x + 1];
            pDst[3 * x + 2] = pSrc[3 * x + 0];
        }
    }
}

bool SRgbImage::SaveJpeg(const char* pszPath) const {
    if (m_Pixels.empty() || pszPath == nullptr) return false;
    const std::vector<uint8_t> rgb = MakePackedRgb(*this);
    return stbi_write_jpg(pszPath, m_nWidth, m_nHeight, m_nChannels, rgb.data(), kJpegQuality) != 0;
}

bool SRgbImage::SaveJpeg(const KorlanChar16* pwszPath) const {
    if (m_Pixels.empty() || pwszPath == nullptr) return false;
    std::vector<uint8_t> encoded;
    {
        const std::vector<uint8_t> rgb = MakePackedRgb(*this);
        stbi_write_jpg_to_func(AppendToBuffer, &encoded, m_nWidth, m_nHeight, m_nChannels, rgb.data(), kJpegQuality);
    }
    // Encoding first means a failure never leaves a file behind.
    if (encoded.empty()) return false;
    FILE* pFile = OpenWidePath(pwszPath, "wb");
    if (pFile == nullptr) return false;
    // A short write or a failing close (disk full) is a failed save, not a success.
    const bool bWritten = fwrite(encoded.data(), 1, encoded.size(), pFile) == encoded.size();
    return fclose(pFile) == 0 && bWritten;
}

void AppendToBuffer(void* pContext, void* pData, int nSize) {
    if (nSize <= 0) return;
    auto* pBuffer = static_cast<std::vector<uint8_t>*>(pContext);
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    pBuffer->insert(pBuffer->end(), pBytes, pBytes + nSize);
}

} // namespace korlan
