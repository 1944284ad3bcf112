// The floating-point weight path of ResizeLinear: taken, for the whole call, by a record
// whose bIntegerWeights is not 1. No record the library builds selects it.
#pragma once

#include <stdint.h>

#include "primitives/resize.h"

namespace korlan {

/// True when both axes of the record carry a float weight table (pfWeight, else pfWeightAlt);
/// the path cannot run without them.
inline bool HasFloatWeightTables(const SResizeSpec& spec) {
    return (spec.axisX.pfWeight != nullptr || spec.axisX.pfWeightAlt != nullptr) &&
           (spec.axisY.pfWeight != nullptr || spec.axisY.pfWeightAlt != nullptr);
}

/// The tile body of the floating-point path at level nLevel, given the arguments of
/// ResizeLinear after its entry checks (nBorder mapped, offset and size as requested) and
/// the record itself (not the caller's buffer). The record has float tables on both axes.
ImageStatus ResizeLinearTileFloat(CpuLevel nLevel, const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst,
                                  int32_t nDstStep, SImagePoint dstOffset, SImageSize dst, int32_t nBorder,
                                  const uint8_t* pBorderValue, const SResizeSpec* pSpec, uint8_t* pBuffer);

} // namespace korlan
