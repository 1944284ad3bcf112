// The floating-point weight path of ResizeLinear: taken, for the whole call, by a record
// whose bIntegerWeights is not 1. No record the library builds selects it. The tile body, the
// interior driver and the border rules are baseline code shared by every level, as on the Q14
// path; each level brings its arithmetic and row kernels through g_aResizeKernels.
#pragma once

#include <stdint.h>

#include "primitives/resize_internal.h"

namespace korlan {

/// True when both axes of the record carry a float weight table (pfWeight, else pfWeightAlt);
/// the path cannot run without them.
inline bool HasFloatWeightTables(const SResizeSpec& spec) {
    return (spec.axisX.pfWeight != nullptr || spec.axisX.pfWeightAlt != nullptr) &&
           (spec.axisY.pfWeight != nullptr || spec.axisY.pfWeightAlt != nullptr);
}

/// An axis's float weights: one per destination position, weighing the second tap.
inline const float* FloatWeightTable(const SResizeAxis& axis) {
    return axis.pfWeight != nullptr ? axis.pfWeight : axis.pfWeightAlt;
}

/// The tile body of the floating-point path, given the arguments of ResizeLinear after its
/// entry checks (nBorder mapped, offset and size as requested) and the record itself (not the
/// caller's buffer), which has float tables on both axes.
ImageStatus ResizeLinearTileFloat(const SResizeKernels& kernels, const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst,
                                  int32_t nDstStep, SImagePoint dstOffset, SImageSize dst, int32_t nBorder,
                                  const uint8_t* pBorderValue, const SResizeSpec* pSpec, uint8_t* pBuffer);

/// Computes an nCols x nRows rectangle whose taps all lie in readable memory, filtering each
/// needed source row once (the two-row cache of ResizeLinearInterior).
void ResizeLinearInteriorFloat(const SResizeKernels& kernels, const uint8_t* pSrc, uint8_t* pDst, intptr_t nSrcStep,
                               intptr_t nDstStep, int32_t nCols, int32_t nRows, const int32_t* pnRowIndex,
                               const int32_t* pnColumnOffset, const float* pfRowWeight, const float* pfColumnWeight,
                               float* pfRowA, float* pfRowB);

/// The float border rules, from the whole y and x weight tables.
void ResizeFloatBorderReplicate(const SResizeKernels& kernels, const SResizeTile& tile, const float* pfRowWeights,
                                const float* pfColumnWeights);
void ResizeFloatBorderReflect(const SResizeKernels& kernels, const SResizeTile& tile, const float* pfRowWeights,
                              const float* pfColumnWeights);

} // namespace korlan
