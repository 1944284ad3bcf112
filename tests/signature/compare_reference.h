// The comparison written as plainly as it is described, for checking the library's version.
// It tries every shift in the bound, also those that pair nothing, so keep bounds small.
#pragma once

#include <cstdint>

namespace korlan {
namespace test {

// Returns the lowest score over every shift d from -nMaxShift to nMaxShift, pairing second l of A
// with second l + d of B; 10000.0 when no shift pairs a second, as with a negative bound or a blob
// under 1540 bytes.
inline double ReferenceCompareSignatures(const int32_t* pA, int32_t cbA, const int32_t* pB, int32_t cbB,
                                         int32_t nMaxShift) {
    // Each second takes 1540 bytes, 385 int32s; planes are placed by second count: red means at
    // 192 n, green at 256 n, blue at 320 n, frame counts at 384 n, 64 cells per second.
    const int64_t nA = cbA / 1540;
    const int64_t nB = cbB / 1540;
    double best = 10000.0;
    for (int64_t d = -static_cast<int64_t>(nMaxShift); d <= nMaxShift; ++d) {
        double sum = 0.0;
        int64_t pairs = 0;
        for (int64_t l = 0; l < nA; ++l) {
            const int64_t k = l + d;
            // Pairs falling outside B, or where either second has a zero frame count, are skipped
            // and not counted.
            if (k < 0 || k >= nB || pA[384 * nA + l] == 0 || pB[384 * nB + k] == 0) continue;
            double total = 0.0;
            for (int64_t cell = 0; cell < 64; ++cell) {
                const int64_t a = l * 64 + cell;
                const int64_t b = k * 64 + cell;
                // Subtracting as unsigned keeps wrapping defined; casting back to int32 gives the
                // wrapped difference.
                const double dR = static_cast<int32_t>(static_cast<uint32_t>(pA[192 * nA + a]) -
                                                       static_cast<uint32_t>(pB[192 * nB + b]));
                const double dG = static_cast<int32_t>(static_cast<uint32_t>(pA[256 * nA + a]) -
                                                       static_cast<uint32_t>(pB[256 * nB + b]));
                const double dB = static_cast<int32_t>(static_cast<uint32_t>(pA[320 * nA + a]) -
                                                       static_cast<uint32_t>(pB[320 * nB + b]));
                total = total + ((dR * dR + dG * dG) + dB * dB);
            }
            sum = sum + total * 0.0625;
            ++pairs;
        }
        if (pairs > 0) {
            // Average over paired seconds; for 192 differences of 10, 19200 x 0.0625 / 100 / 1 =
            // 12.0.
            const double score = (sum / 100.0) / static_cast<double>(pairs);
            if (!(score > best)) best = score;
        }
    }
    return best;
}

} // namespace test
} // namespace korlan
