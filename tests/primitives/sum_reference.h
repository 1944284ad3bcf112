// The plain scalar channel sums that every level is checked against.
#pragma once

#include <array>
#include <cstdint>

namespace korlan {
namespace testing_support {

/// Sum of byte k of every nBytesPerPixel-byte pixel (k < nBytesPerPixel), rows at pSrc + r * nStep.
inline std::array<uint64_t, 4> ReferenceChannelSums(const uint8_t* pSrc, int32_t nStep, int32_t nWidth, int32_t nHeight,
                                                    int nBytesPerPixel) {
    std::array<uint64_t, 4> anSums{};
    for (int32_t r = 0; r < nHeight; ++r) {
        const uint8_t* p = pSrc + int64_t(r) * nStep;
        for (int32_t x = 0; x < nWidth; ++x, p += nBytesPerPixel)
            for (int k = 0; k < nBytesPerPixel; ++k) anSums[k] += p[k];
    }
    return anSums;
}

} // namespace testing_support
} // namespace korlan
