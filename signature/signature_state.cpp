#include "signature/signature_state.h"

#include <cstddef>
#include <new>

#include "primitives/sum_channels.h"

namespace korlan {

namespace {

constexpr int32_t kPictureChannels = 3;

// Cells wrap modulo 2^32, as the blob format defines.
inline void AddWrapped(int32_t* pnCell, uint32_t nValue) {
    *pnCell = static_cast<int32_t>(static_cast<uint32_t>(*pnCell) + nValue);
}

// Slot of a frame, or -1 when it lies outside the window (NaN and quotients beyond the
// 32-bit range included).
int32_t FindSlot(const SSignatureState& state, double dTimeMs) {
    const double dSecond = (dTimeMs - state.dFirstTimeMs) / 1000.0;
    if (!(dSecond > -2147483649.0 && dSecond < 2147483648.0)) return -1;
    const auto nSecond = static_cast<int32_t>(dSecond);
    return nSecond >= 0 && nSecond < state.nSeconds ? nSecond : -1;
}

// An all-black channel is taken as a sum of 1 so the scaling never divides by 0.
uint64_t ToChannelSum(double dSum) {
    const auto nSum = static_cast<uint64_t>(dSum);
    return nSum == 0 ? 1 : nSum;
}

void AddPicture(SSignatureState& state, int32_t nSecond, const uint8_t* pPicture, SImageSize size,
                const double* adSum) {
    const uint64_t nSumB = ToChannelSum(adSum[0]);
    const uint64_t nSumG = ToChannelSum(adSum[1]);
    const uint64_t nSumR = ToChannelSum(adSum[2]);
    // 32-bit pixel count, 1024 per 64 pixels: the normalised term is 16 x cell / channel mean.
    const auto nPixels = static_cast<int32_t>(static_cast<int64_t>(size.nWidth) * size.nHeight);
    const auto nFactor = static_cast<uint64_t>(static_cast<int64_t>(nPixels / 64) * 1024);
    const int64_t nBase = static_cast<int64_t>(nSecond) * kCellsPerPicture;
    for (int32_t i = 0; i < kCellsPerPicture; ++i) {
        const uint32_t b = pPicture[i * kPictureChannels + 0];
        const uint32_t g = pPicture[i * kPictureChannels + 1];
        const uint32_t r = pPicture[i * kPictureChannels + 2];
        const int64_t k = nBase + i;
        AddWrapped(&state.pnMeanR[k], r);
        AddWrapped(&state.pnMeanG[k], g);
        AddWrapped(&state.pnMeanB[k], b);
        // A dark frame can push a term past 2^32; only its low 32 bits count.
        AddWrapped(&state.pnNormR[k], static_cast<uint32_t>(r * nFactor / nSumR));
        AddWrapped(&state.pnNormG[k], static_cast<uint32_t>(g * nFactor / nSumG));
        AddWrapped(&state.pnNormB[k], static_cast<uint32_t>(b * nFactor / nSumB));
    }
    AddWrapped(&state.pnCount[nSecond], 1);
}

} // namespace

SSignatureState** CreateSignatureState(SSignatureState** ppState, int32_t nSeconds) {
    if (ppState == nullptr) return nullptr;
    *ppState = nullptr;
    // Longer windows would give a blob whose size does not fit the record's 32-bit size.
    if (nSeconds < 0 || nSeconds > kMaxSignatureSeconds) return nullptr;
    auto* pState = new (std::nothrow) SSignatureState{};
    if (pState == nullptr) return nullptr;
    const size_t nCells = static_cast<size_t>(nSeconds) * kCellsPerSecond;
    pState->pnBase = new (std::nothrow) int32_t[nCells]();
    if (pState->pnBase == nullptr) {
        delete pState;
        return nullptr;
    }
    int32_t* const pnBase = pState->pnBase;
    pState->pnNormR = PlaneAddress(pnBase, kPlaneNormR, nSeconds);
    pState->pnNormG = PlaneAddress(pnBase, kPlaneNormG, nSeconds);
    pState->pnNormB = PlaneAddress(pnBase, kPlaneNormB, nSeconds);
    pState->pnMeanR = PlaneAddress(pnBase, kPlaneMeanR, nSeconds);
    pState->pnMeanG = PlaneAddress(pnBase, kPlaneMeanG, nSeconds);
    pState->pnMeanB = PlaneAddress(pnBase, kPlaneMeanB, nSeconds);
    pState->pnCount = PlaneAddress(pnBase, kPlaneCount, nSeconds);
    pState->nSeconds = nSeconds;
    pState->dFirstTimeMs = -1.0;
    *ppState = pState;
    return ppState;
}

int32_t AddFrame(SSignatureState** ppState, const uint8_t* pBgr, int32_t nWidth, int32_t nHeight, int32_t nStride,
                 double dTimeMs) {
    if (ppState == nullptr || *ppState == nullptr) return 0;
    if (nWidth == 0 || nHeight == 0 || pBgr == nullptr || nStride == 0) return 0;
    SSignatureState& state = **ppState;
    // The first frame fixes the origin even when it is refused below; a negative time keeps it
    // open for the next frame. A NaN origin would never be replaced, so it stays open too.
    if (!(state.dFirstTimeMs >= 0.0)) state.dFirstTimeMs = dTimeMs;
    const int32_t nSecond = FindSlot(state, dTimeMs);
    if (nSecond < 0) return 1;

    const SImageSize size = {nWidth, nHeight};
    double adSum[3] = {0.0, 0.0, 0.0};
    if (SumImageChannels(pBgr, nStride, size, adSum) != IMG_OK) return 0;
    uint8_t abyPicture[kCellsPerPicture * kPictureChannels];
    if (!ReduceFrameTo8x8(&state.reducer, pBgr, nStride, size, abyPicture)) return 0;
    AddPicture(state, nSecond, abyPicture, size, adSum);
    return 1;
}

int32_t* FinalizeSignature(SSignatureState** ppState, int32_t* pcbData) {
    if (ppState == nullptr || *ppState == nullptr) {
        if (pcbData != nullptr) *pcbData = 0;
        return nullptr;
    }
    SSignatureState& state = **ppState;
    for (int32_t s = 0; s < state.nSeconds; ++s) {
        const int32_t nCount = state.pnCount[s];
        if (nCount == 0) continue;
        for (int32_t nPlane = 0; nPlane < kPicturePlanes; ++nPlane) {
            int32_t* pnCells = PlaneAddress(state.pnBase, EBlobPlane(nPlane), state.nSeconds) +
                               static_cast<int64_t>(s) * kCellsPerPicture;
            // Truncating 32-bit division; done in 64 bits so INT32_MIN / -1 cannot trap.
            for (int32_t i = 0; i < kCellsPerPicture; ++i)
                pnCells[i] = static_cast<int32_t>(static_cast<int64_t>(pnCells[i]) / nCount);
        }
    }
    if (pcbData != nullptr) *pcbData = state.nSeconds * kSignatureBytesPerSecond;
    return state.pnBase;
}

void ReleaseSignatureState(SSignatureState** ppState) {
    if (ppState == nullptr) return;
    if (SSignatureState* pState = *ppState) {
        ReleaseFrameReducer(&pState->reducer);
        delete[] pState->pnBase;
        delete pState;
    }
    delete ppState;
}

} // namespace korlan
