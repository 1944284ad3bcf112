#include "signature/compare.h"

#include <algorithm>

#include "Korlan.h"
#include "signature/compare_layout.h"
#include "signature/compare_packed.h"
#include "signature/export_guard.h"
#include "signature/signature_state.h"

namespace korlan {
namespace {

// Planes of 64 cells per second: normalised red, green, blue, mean red, green, blue; then the
// frame counts. The normalised planes are not compared.
SCompareInput DescribeBlob(const int32_t* pBlob, int64_t nSeconds) {
    const int64_t nPlane = kCellsPerSecond * nSeconds;
    return {{pBlob + 3 * nPlane, pBlob + 4 * nPlane, pBlob + 5 * nPlane}, pBlob + 6 * nPlane, nSeconds};
}

// The exact order of the plain loop: cells in raster order, red and green squares first.
double PlainPairTotal(const SCompareInput& a, int64_t l, const SCompareInput& b, int64_t k) {
    double dTotal = 0.0;
    for (int32_t c = 0; c < kCellsPerSecond; ++c) {
        double adDiff[kMeanChannels];
        for (int32_t ch = 0; ch < kMeanChannels; ++ch) {
            const uint32_t nA = static_cast<uint32_t>(a.apnMean[ch][l * kCellsPerSecond + c]);
            const uint32_t nB = static_cast<uint32_t>(b.apnMean[ch][k * kCellsPerSecond + c]);
            adDiff[ch] = static_cast<double>(static_cast<int32_t>(nA - nB)); // two's-complement wrap
        }
        dTotal = dTotal + ((adDiff[0] * adDiff[0] + adDiff[1] * adDiff[1]) + adDiff[2] * adDiff[2]);
    }
    return dTotal;
}

// Every shift in [nFirstShift, nLastShift] in increasing order; within a shift, the paired
// seconds in increasing order. PairTotal(l, k) gives the unscaled total of one pair.
template <typename PairTotal>
double BestShiftScore(const SCompareInput& a, const SCompareInput& b, int64_t nFirstShift, int64_t nLastShift,
                      PairTotal pairTotal) {
    double dBest = kNoPairingScore;
    for (int64_t d = nFirstShift; d <= nLastShift; ++d) {
        double dSum = 0.0;
        int64_t nPairs = 0;
        const SShiftRange range = PairedSecondsAt(d, a.nSeconds, b.nSeconds);
        for (int64_t l = range.nFirst; l < range.nEnd; ++l) {
            if (a.pnCount[l] == 0 || b.pnCount[l + d] == 0) continue;
            dSum = dSum + pairTotal(l, l + d) * 0.0625;
            ++nPairs;
        }
        if (nPairs > 0) {
            const double dScore = ShiftScore(dSum, nPairs);
            if (!(dScore > dBest)) dBest = dScore;
        }
    }
    return dBest;
}

} // namespace

double CompareSignatures(const int32_t* pA, int32_t cbA, const int32_t* pB, int32_t cbB, int32_t nMaxShift) {
    const int64_t nA = cbA > 0 ? cbA / kSignatureBytesPerSecond : 0;
    const int64_t nB = cbB > 0 ? cbB / kSignatureBytesPerSecond : 0;
    if (nMaxShift < 0 || nA == 0 || nB == 0) return kNoPairingScore;
    // Shifts outside [-(nA - 1), nB - 1] pair no second.
    const int64_t nFirstShift = std::max<int64_t>(-static_cast<int64_t>(nMaxShift), -(nA - 1));
    const int64_t nLastShift = std::min<int64_t>(nMaxShift, nB - 1);
    const SCompareInput a = DescribeBlob(pA, nA);
    const SCompareInput b = DescribeBlob(pB, nB);

    const std::unique_ptr<SPackedSecond[]> packedA = PackMeans(a);
    const std::unique_ptr<SPackedSecond[]> packedB = packedA ? PackMeans(b) : nullptr;
    if (packedA && packedB) {
        return BestShiftScore(a, b, nFirstShift, nLastShift, [&](int64_t l, int64_t k) {
            return static_cast<double>(SumSquaredDifferences(packedA[l], packedB[k]));
        });
    }
    return BestShiftScore(a, b, nFirstShift, nLastShift,
                          [&](int64_t l, int64_t k) { return PlainPairTotal(a, l, b, k); });
}

} // namespace korlan

extern "C" KORLAN_API int32_t KORLAN_CALL SignVideoDiff(const SVideoSignature* pVideo1,
                                                        const SVideoSignature* pVideo2, double* pdDiff,
                                                        void* /*reserved*/, int32_t nMaxShift) {
    return korlan::GuardExport(0, [&] {
        if (!pVideo1 || !pVideo2 || !pdDiff) return 0;
        *pdDiff = korlan::CompareSignatures(reinterpret_cast<const int32_t*>(pVideo1->pbData), pVideo1->cbData,
                                            reinterpret_cast<const int32_t*>(pVideo2->pbData), pVideo2->cbData,
                                            nMaxShift);
        return 0;
    });
}
