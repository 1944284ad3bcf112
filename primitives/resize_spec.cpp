// The resize record: its size query, its construction and the work-buffer size query. The
// checks and formulas are baseline code; the level variants differ only in the record's
// coordinate arithmetic (BuildResizeAxis) and in one term of the antialiased size.
#include <string.h>

#include "primitives/resize_internal.h"

namespace korlan {
namespace {

// Equal to the largest int32, so every size that passes the checks against it fits the int32
// outputs that the narrowing casts write.
constexpr int64_t kSizeLimit = 0x7FFFFFFF; // a size reaching this is refused

// Rounds up to a multiple of 32; for example 33 gives 64 and 64 stays 64.
int64_t RoundUp32(int64_t n) { return (n + 31) & ~int64_t{31}; }

// Euclid's algorithm: Gcd(10, 4) takes 10 % 4 = 2, then 4 % 2 = 0, and returns 2. Callers reach it
// only after CheckSizes, so both inputs are positive and neither is zero.
uint32_t Gcd(uint32_t a, uint32_t b) {
    while (b != 0) {
        const uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// The size checks shared by the size query and the initialisation: zero before negative.
ImageStatus CheckSizes(SImageSize src, SImageSize dst) {
    // Zero is tested on all four sizes before any negative, so a zero width with a negative height
    // yields the warning and not the error.
    if (src.nWidth == 0 || src.nHeight == 0 || dst.nWidth == 0 || dst.nHeight == 0) return IMG_WRN_NOTHING_DONE;
    if (src.nWidth < 0 || src.nHeight < 0 || dst.nWidth < 0 || dst.nHeight < 0) return IMG_ERR_SIZE;
    return IMG_OK;
}

// Taps along one axis of an antialiased kind with k taps; false when k * ratio is beyond
// the 32-bit range, where no meaningful count exists.
bool AntialiasTaps(int32_t nSrc, int32_t nDst, int32_t k, int64_t* pnTaps) {
    const double dRatio = (double)nSrc / (double)nDst;
    // An enlargement or an unchanged size keeps the kind's own k taps.
    if (dRatio <= 1.0) {
        *pnTaps = k;
        return true;
    }
    const double dProduct = k * dRatio;
    if (dProduct >= 2147483648.0) return false;
    const int32_t nTrunc = (int32_t)dProduct;
    *pnTaps = 2 * (int64_t{nTrunc} + ((double)nTrunc != dProduct ? 1 : 0));
    return true;
}

// Entries of the reduction kind along one axis.
int64_t SuperTaps(int32_t nSrc, int32_t nDst) {
    // Works on the ratio in lowest terms. 10 to 4 reduces to 5 and 2, so q = 2 and r = 1, giving 2
    // x (2 + 2) = 8 entries. 9 to 3 reduces to 3 and 1, so q = 3 and r = 0, giving 1 x 4 = 4.
    const uint32_t g = Gcd((uint32_t)nSrc, (uint32_t)nDst);
    const int64_t nSrcReduced = nSrc / g, nDstReduced = nDst / g;
    const int64_t q = nSrcReduced / nDstReduced, r = nSrcReduced % nDstReduced;
    return nDstReduced * (r == 0 ? q + 1 : r == 1 ? q + 2 : q + 3);
}

ImageStatus ComputeResizeSpecSize(SImageSize src, SImageSize dst, int32_t nInterpolation, int32_t bAntialias,
                                  bool bLinearRowTerm, int32_t* pcbSpec, int32_t* pcbInitBuffer) {
    // Pointers are checked before sizes, so a null output pointer is reported even when a size is
    // zero.
    if (pcbSpec == nullptr || pcbInitBuffer == nullptr) return IMG_ERR_NULL_PTR;
    const ImageStatus sizeStatus = CheckSizes(src, dst);
    if (sizeStatus != IMG_OK) return sizeStatus;
    switch (nInterpolation) {
        // A zero kind gets its own status, distinct from the one returned for any value outside
        // the five kinds.
        case 0: return IMG_ERR_MODE;
        case IMG_INTERPOLATION_NEAREST: break;
        case IMG_INTERPOLATION_LINEAR:
            if (src.nWidth < 2 || src.nHeight < 2) return IMG_ERR_SIZE;
            break;
        case IMG_INTERPOLATION_4TAP:
        case IMG_INTERPOLATION_6TAP:
            if (src.nWidth < 4 || src.nHeight < 4) return IMG_ERR_SIZE;
            break;
        case IMG_INTERPOLATION_SUPER:
            // The reduction kind refuses enlargement along either axis, which also keeps q in
            // SuperTaps at 1 or more.
            if (src.nWidth < dst.nWidth || src.nHeight < dst.nHeight) return IMG_ERR_SIZE;
            break;
        default: return IMG_ERR_INTERPOLATION;
    }

    const int64_t W = dst.nWidth, H = dst.nHeight;
    // Each destination axis is rounded up to 32 entries; a 100 x 50 destination gives 128 + 64 =
    // 192.
    const int64_t T = RoundUp32(W) + RoundUp32(H);
    const bool bHasAntialias = nInterpolation == IMG_INTERPOLATION_LINEAR || nInterpolation == IMG_INTERPOLATION_4TAP ||
                               nInterpolation == IMG_INTERPOLATION_6TAP;
    int64_t cbSpec = 0, cbInit = 64;
    if (bAntialias && bHasAntialias) {
        const int32_t k = nInterpolation == IMG_INTERPOLATION_LINEAR ? 2
                          : nInterpolation == IMG_INTERPOLATION_4TAP ? 4
                                                                     : 6;
        int64_t nTapsX = 0, nTapsY = 0;
        if (!AntialiasTaps(src.nWidth, dst.nWidth, k, &nTapsX) || !AntialiasTaps(src.nHeight, dst.nHeight, k, &nTapsY))
            return IMG_ERR_OVERFLOW;
        // Example: linear (k = 2) from 200 x 100 to 100 x 50 has ratios of 2.0, so each axis gets
        // 8 taps. With T = 192, the size is 3200 + 1600 + 768 + 400 = 5968.
        cbSpec = RoundUp32(4 * W * nTapsX) + RoundUp32(4 * H * nTapsY) + 4 * T + 400;
        // This extra term is added only when the level asks for it and the width is enlarged or
        // kept, not reduced.
        if (bLinearRowTerm && nInterpolation == IMG_INTERPOLATION_LINEAR && src.nWidth <= dst.nWidth)
            cbSpec += RoundUp32(4 * W);
        cbInit = 8 * T + 64;
    } else {
        switch (nInterpolation) {
            case IMG_INTERPOLATION_NEAREST: cbSpec = 4 * T + 400; break;
            case IMG_INTERPOLATION_LINEAR: cbSpec = 8 * T + 400; break;
            case IMG_INTERPOLATION_4TAP:
                // Each axis term rounds 4W + 96 up to a multiple of 32; W = 100 gives (400 + 127)
                // & ~31 = 512.
                cbSpec = 4 * T + 4 * (((4 * W + 127) & ~int64_t{31}) + ((4 * H + 127) & ~int64_t{31})) + 400;
                cbInit = 4 * T + 64;
                break;
            case IMG_INTERPOLATION_6TAP:
                cbSpec = 4 * T + 4 * (((6 * W + 191) & ~int64_t{31}) + ((6 * H + 191) & ~int64_t{31})) + 400;
                cbInit = 4 * T + 64;
                break;
            default: { // IMG_INTERPOLATION_SUPER
                const int64_t X = SuperTaps(src.nWidth, dst.nWidth), Y = SuperTaps(src.nHeight, dst.nHeight);
                cbSpec = 4 * (X + Y + RoundUp32(X) + RoundUp32(Y)) + 400;
                break;
            }
        }
    }
    // All terms are summed in 64 bits, so this single test catches int32 overflow before the
    // casts. On failure neither output is written.
    if (cbSpec >= kSizeLimit || cbInit >= kSizeLimit) return IMG_ERR_OVERFLOW;
    *pcbSpec = (int32_t)cbSpec;
    *pcbInitBuffer = (int32_t)cbInit;
    // When antialiasing is requested for nearest or reduction, the plain sizes are still written,
    // but a warning is returned instead of success.
    return bAntialias && !bHasAntialias ? IMG_WRN_NO_ANTIALIAS : IMG_OK;
}

// Level 0 leaves out the extra row term of antialiased linear enlargement; the others add it.
template <int nLevel>
ImageStatus GetResizeSpecSizeAt(SImageSize src, SImageSize dst, int32_t nInterpolation, int32_t bAntialias,
                                int32_t* pcbSpec, int32_t* pcbInitBuffer) {
    // Level 0 passes false, so its antialiased linear enlargement size is RoundUp32(4 x width)
    // smaller than at the other levels.
    return ComputeResizeSpecSize(src, dst, nInterpolation, bAntialias, nLevel > 0, pcbSpec, pcbInitBuffer);
}

// Stores both sizes and their ratio in lowest terms; for example 640 to 480 share 160, so 4 and 3
// are stored.
void SetAxisSizes(SResizeAxis* pAxis, int32_t nSrc, int32_t nDst) {
    const uint32_t g = Gcd((uint32_t)nSrc, (uint32_t)nDst);
    pAxis->nSrcSize = nSrc;
    pAxis->nDstSize = nDst;
    pAxis->nSrcReduced = (int32_t)((uint32_t)nSrc / g);
    pAxis->nDstReduced = (int32_t)((uint32_t)nDst / g);
}

template <int nLevel>
ImageStatus InitLinearResizeAt(SImageSize src, SImageSize dst, SResizeSpec* pSpecBuffer) {
    if (pSpecBuffer == nullptr) return IMG_ERR_NULL_PTR;
    const ImageStatus sizeStatus = CheckSizes(src, dst);
    if (sizeStatus != IMG_OK) return sizeStatus;
    // Linear interpolation needs two source samples on each axis, the same minimum that the size
    // query applies.
    if (src.nWidth < 2 || src.nHeight < 2) return IMG_ERR_SIZE;

    SResizeSpec* pSpec = FindResizeSpec(pSpecBuffer);
    // Clearing the whole header first leaves every field that is not assigned below at zero.
    memset(pSpec, 0, sizeof *pSpec);
    pSpec->nMagic = RESIZE_SPEC_MAGIC;
    pSpec->nKind = kResizeSpecKindLinear;
    pSpec->nInterpolation = IMG_INTERPOLATION_LINEAR;
    pSpec->nRadiusX = 1;
    pSpec->nRadiusY = 1;
    pSpec->bIntegerWeights = 1;
    pSpec->nSrcWidth64 = src.nWidth;
    pSpec->nSrcHeight64 = src.nHeight;
    pSpec->nDstWidth64 = dst.nWidth;
    pSpec->nDstHeight64 = dst.nHeight;
    pSpec->nReserved2 = 1;
    SetAxisSizes(&pSpec->axisY, src.nHeight, dst.nHeight);
    SetAxisSizes(&pSpec->axisX, src.nWidth, dst.nWidth);

    // The tables follow the header without gaps: indices Y, indices X, weights Y, pairs X.
    uint8_t* pTables = (uint8_t*)(pSpec + 1);
    // The Y index table holds dst.nHeight entries and the X index table dst.nWidth, so each start
    // is derived from the one before.
    pSpec->axisY.pnIndex = (int32_t*)pTables;
    pSpec->axisX.pnIndex = pSpec->axisY.pnIndex + dst.nHeight;
    pSpec->axisY.psWeight = (uint16_t*)(pSpec->axisX.pnIndex + dst.nWidth);
    pSpec->axisX.psWeight = pSpec->axisY.psWeight + dst.nHeight;

    BuildResizeAxisKernel* const pfnBuild = g_aResizeKernels[nLevel].pfnBuildResizeAxis;
    // The Y axis is built before the X axis, each with its own weight table and a radius of 1.
    pfnBuild(&pSpec->axisY, pSpec->axisY.psWeight, pSpec->nRadiusY, 0);
    pfnBuild(&pSpec->axisX, pSpec->axisX.psWeight, pSpec->nRadiusX, 1);
    for (int32_t& n : pSpec->anReserved) n = 1;
    return IMG_OK;
}

template <int nLevel>
ImageStatus GetResizeBufferSizeAt(const SResizeSpec* pSpecBuffer, SImageSize dst, int32_t nChannels,
                                  int32_t* pcbBuffer) {
    if (pSpecBuffer == nullptr || pcbBuffer == nullptr) return IMG_ERR_NULL_PTR;
    // A zero destination size returns the warning before the record is read, even for a record
    // without the magic value.
    if (dst.nWidth == 0 || dst.nHeight == 0) return IMG_WRN_NOTHING_DONE;
    const SResizeSpec* pSpec = FindResizeSpec(pSpecBuffer);
    if (pSpec->nMagic != RESIZE_SPEC_MAGIC) return IMG_ERR_BAD_SPEC;
    if (nChannels != 1 && nChannels != 3 && nChannels != 4) return IMG_ERR_CHANNELS;
    if (dst.nWidth < 0 || dst.nHeight < 0) return IMG_ERR_SIZE;

    // Each axis is clipped to the record's destination size; a larger request still gets a size,
    // plus the warning below.
    const int64_t w = dst.nWidth < pSpec->axisX.nDstSize ? dst.nWidth : pSpec->axisX.nDstSize;
    const int64_t h = dst.nHeight < pSpec->axisY.nDstSize ? dst.nHeight : pSpec->axisY.nDstSize;
    // The record's fields are trusted; the multiply is guarded only so that no field can wrap it.
    int64_t cbRows = 0;
    if (__builtin_mul_overflow(2 * int64_t{pSpec->nRadiusY}, RoundUp32(4 * nChannels * w), &cbRows))
        return IMG_ERR_OVERFLOW;
    // Example: radius 1, three channels, 100 x 50. The rows take 2 x 1216 = 2432 bytes; adding
    // 416, 224 and 64 gives 3136.
    const int64_t cbBuffer = RoundUp32(4 * w) + RoundUp32(4 * h) + cbRows + 64;
    if (cbBuffer >= kSizeLimit) return IMG_ERR_OVERFLOW;
    *pcbBuffer = (int32_t)cbBuffer;
    // A clipped request returns the warning even though *pcbBuffer has been written.
    return dst.nWidth > pSpec->axisX.nDstSize || dst.nHeight > pSpec->axisY.nDstSize ? IMG_WRN_CLIPPED : IMG_OK;
}

} // namespace

// Each table is built from the per-level instantiations of the template named last.
KORLAN_DISPATCH_TABLE(GetResizeSpecSizeFn, g_apfnGetResizeSpecSize, GetResizeSpecSizeAt);
KORLAN_DISPATCH_TABLE(InitLinearResizeFn, g_apfnInitLinearResize, InitLinearResizeAt);
KORLAN_DISPATCH_TABLE(GetResizeBufferSizeFn, g_apfnGetResizeBufferSize, GetResizeBufferSizeAt);

ImageStatus GetResizeSpecSize(SImageSize src, SImageSize dst, int32_t nInterpolation, int32_t bAntialias,
                              int32_t* pcbSpec, int32_t* pcbInitBuffer) {
    return CallDispatched(g_apfnGetResizeSpecSize, src, dst, nInterpolation, bAntialias, pcbSpec, pcbInitBuffer);
}

ImageStatus InitLinearResize(SImageSize src, SImageSize dst, SResizeSpec* pSpec) {
    return CallDispatched(g_apfnInitLinearResize, src, dst, pSpec);
}

ImageStatus GetResizeBufferSize(const SResizeSpec* pSpec, SImageSize dst, int32_t nChannels, int32_t* pcbBuffer) {
    return CallDispatched(g_apfnGetResizeBufferSize, pSpec, dst, nChannels, pcbBuffer);
}

} // namespace korlan
