#include "signature/compare.h"

#include <algorithm>
#include <memory>
#include <new>

#include "Korlan.h"
#include "signature/compare_input.h"
#include "signature/compare_packed.h"
#include "signature/export_guard.h"

namespace korlan {
namespace {

constexpr double kNoPairingScore = 10000.0;

// The second l of A and l + nShift of B, over every l where both exist.
struct SShiftRange {
    int64_t nFirst;
    int64_t nEnd; // one past the last
};

SShiftRange PairedSecondsAt(int64_t nShift, int64_t nSecondsA, int64_t nSecondsB) {
    return {std::max<int64_t>(0, -nShift), std::min(nSecondsA, nSecondsB - nShift)};
}

// The normalised planes are not compared.
SCompareInput DescribeBlob(const int32_t* pBlob, int64_t nSeconds) {
    return {{PlaneAddress(pBlob, kPlaneMeanR, nSeconds), PlaneAddress(pBlob, kPlaneMeanG, nSeconds),
             PlaneAddress(pBlob, kPlaneMeanB, nSeconds)},
            PlaneAddress(pBlob, kPlaneCount, nSeconds),
            nSeconds};
}

// The exact order of the plain loop: cells in raster order, red and green squares first.
double PlainPairTotal(const SCompareInput& a, int64_t l, const SCompareInput& b, int64_t k) {
    double dTotal = 0.0;
    for (int32_t c = 0; c < kCellsPerPicture; ++c) {
        double adDiff[kMeanChannels];
        for (int32_t ch = 0; ch < kMeanChannels; ++ch) {
            const uint32_t nA = static_cast<uint32_t>(a.apnMean[ch][l * kCellsPerPicture + c]);
            const uint32_t nB = static_cast<uint32_t>(b.apnMean[ch][k * kCellsPerPicture + c]);
            adDiff[ch] = static_cast<double>(static_cast<int32_t>(nA - nB)); // two's-complement wrap
        }
        dTotal = dTotal + ((adDiff[0] * adDiff[0] + adDiff[1] * adDiff[1]) + adDiff[2] * adDiff[2]);
    }
    return dTotal;
}

// dSum: the shift's second totals, each scaled by 1/16, added in order of A's second.
void KeepBestScore(double& dBest, double dSum, int64_t nPairs) {
    if (nPairs == 0) return;
    const double dScore = (dSum / 100.0) / static_cast<double>(nPairs);
    if (!(dScore > dBest)) dBest = dScore;
}

// The plain form: every shift in increasing order, within a shift the paired seconds in
// increasing order.
double PlainBestScore(const SCompareInput& a, const SCompareInput& b, int64_t nFirstShift, int64_t nLastShift) {
    double dBest = kNoPairingScore;
    for (int64_t d = nFirstShift; d <= nLastShift; ++d) {
        double dSum = 0.0;
        int64_t nPairs = 0;
        const SShiftRange range = PairedSecondsAt(d, a.nSeconds, b.nSeconds);
        for (int64_t l = range.nFirst; l < range.nEnd; ++l) {
            if (a.pnCount[l] == 0 || b.pnCount[l + d] == 0) continue;
            dSum = dSum + PlainPairTotal(a, l, b, l + d) * 0.0625;
            ++nPairs;
        }
        KeepBestScore(dBest, dSum, nPairs);
    }
    return dBest;
}

// Tiles of this many seconds of each signature are packed at a time: two tiles (48 KiB) stay
// in the fastest caches while every pair between them is formed.
constexpr int64_t kTileSeconds = 64;

struct SShiftSum {
    double dSum;
    int64_t nPairs;
};

// The packed form. Pairs are formed tile by tile, but each shift still adds its pairs in
// increasing order of A's second: tiles of A in order, and within a tile of A, tiles of B in
// order (a higher B second means a higher A second at the same shift). Returns false, with
// *pdBest untouched, when memory runs out or a second to pair does not fit the packed range.
bool PackedBestScore(const SCompareInput& a, const SCompareInput& b, int64_t nFirstShift, int64_t nLastShift,
                     double* pdBest) {
    const int64_t nShifts = nLastShift - nFirstShift + 1;
    std::unique_ptr<SShiftSum[]> sums(new (std::nothrow) SShiftSum[nShifts]());
    std::unique_ptr<SPackedSecond[]> tiles(new (std::nothrow) SPackedSecond[2 * kTileSeconds]);
    if (!sums || !tiles) return false;
    SPackedSecond* const pTileA = tiles.get();
    SPackedSecond* const pTileB = tiles.get() + kTileSeconds;

    // The seconds of A that some shift in the range pairs with a second of B.
    const int64_t nEndA = std::min(a.nSeconds, b.nSeconds - nFirstShift);
    for (int64_t nTileA = std::max<int64_t>(0, -nLastShift); nTileA < nEndA; nTileA += kTileSeconds) {
        const int64_t nCountA = std::min(kTileSeconds, nEndA - nTileA);
        if (!PackSeconds(a, nTileA, nCountA, pTileA)) return false;
        const int64_t nEndB = std::min(b.nSeconds, nTileA + nCountA + nLastShift);
        for (int64_t nTileB = std::max<int64_t>(0, nTileA + nFirstShift); nTileB < nEndB; nTileB += kTileSeconds) {
            const int64_t nCountB = std::min(kTileSeconds, nEndB - nTileB);
            if (!PackSeconds(b, nTileB, nCountB, pTileB)) return false;
            for (int64_t l = nTileA; l < nTileA + nCountA; ++l) {
                if (a.pnCount[l] == 0) continue;
                const int64_t nFirstK = std::max(nTileB, l + nFirstShift);
                const int64_t nEndK = std::min(nTileB + nCountB, l + nLastShift + 1);
                for (int64_t k = nFirstK; k < nEndK; ++k) {
                    if (b.pnCount[k] == 0) continue;
                    SShiftSum& shift = sums[k - l - nFirstShift];
                    const int32_t nTotal = SumSquaredDifferences(pTileA[l - nTileA], pTileB[k - nTileB]);
                    shift.dSum = shift.dSum + static_cast<double>(nTotal) * 0.0625;
                    ++shift.nPairs;
                }
            }
        }
    }

    double dBest = kNoPairingScore;
    for (int64_t i = 0; i < nShifts; ++i) KeepBestScore(dBest, sums[i].dSum, sums[i].nPairs);
    *pdBest = dBest;
    return true;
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

    double dBest;
    if (PackedBestScore(a, b, nFirstShift, nLastShift, &dBest)) return dBest;
    return PlainBestScore(a, b, nFirstShift, nLastShift);
}

} // namespace korlan

extern "C" KORLAN_API int32_t KORLAN_CALL SignVideoDiff(const SVideoSignature* pVideo1, const SVideoSignature* pVideo2,
                                                        double* pdDiff, void* /*reserved*/, int32_t nMaxShift) {
    return korlan::GuardExport(0, [&] {
        if (!pVideo1 || !pVideo2 || !pdDiff) return 0;
        *pdDiff =
            korlan::CompareSignatures(reinterpret_cast<const int32_t*>(pVideo1->pbData), pVideo1->cbData,
                                      reinterpret_cast<const int32_t*>(pVideo2->pbData), pVideo2->cbData, nMaxShift);
        return 0;
    });
}
