// An 8-bit B,G,R picture, top row first, that can write itself as a JPEG file.
#pragma once

#include <cstdint>
#include <vector>

#include "Korlan.h"

namespace korlan {

struct SRgbImage {
    int32_t m_nStride = 0;         // row step in bytes; width x 3 after Allocate
    std::vector<uint8_t> m_Pixels; // m_nStride x m_nHeight bytes, pixel bytes B, G, R
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nChannels = 3;

    /// Sets the size and clears the picture to black.
    void Allocate(int32_t nWidth, int32_t nHeight);
    /// Writes the picture as packed R,G,B rows into pOut.
    void CopyToRgb(uint8_t* pOut) const;
    /// Writes a baseline JPEG (quality 90) at a narrow path.
    bool SaveJpeg(const char* pszPath) const;
    /// Writes a baseline JPEG (quality 90) at a UTF-16 path.
    bool SaveJpeg(const KorlanChar16* pwszPath) const;
};

/// stb's write callback: appends nSize bytes to the std::vector<uint8_t> at pContext.
void AppendToBuffer(void* pContext, void* pData, int nSize);

} // namespace korlan
