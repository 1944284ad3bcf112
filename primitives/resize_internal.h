// Internal pieces of the resize shared by its baseline drivers and by the tests: the
// dispatch tables of the four entries, the record lookup, the tile body, the interior driver
// and the border rules.
#pragma once

#include <stdint.h>

#include "primitives/dispatch.h"
#include "primitives/resize.h"
#include "primitives/resize_fixed_point.h"
#include "primitives/resize_levels.h"

namespace korlan {

typedef ImageStatus (*GetResizeSpecSizeFn)(SImageSize, SImageSize, int32_t, int32_t, int32_t*, int32_t*);
typedef ImageStatus (*InitLinearResizeFn)(SImageSize, SImageSize, SResizeSpec*);
typedef ImageStatus (*GetResizeBufferSizeFn)(const SResizeSpec*, SImageSize, int32_t, int32_t*);
typedef ImageStatus (*ResizeLinearFn)(const uint8_t*, int32_t, uint8_t*, int32_t, SImagePoint, SImageSize,
                                      int32_t, const uint8_t*, const SResizeSpec*, uint8_t*);

/// Slot 0 chooses the level, slot N + 1 is level N's variant.
extern const GetResizeSpecSizeFn g_apfnGetResizeSpecSize[kDispatchSlots];
extern const InitLinearResizeFn g_apfnInitLinearResize[kDispatchSlots];
extern const GetResizeBufferSizeFn g_apfnGetResizeBufferSize[kDispatchSlots];
extern const ResizeLinearFn g_apfnResizeLinear[kDispatchSlots];

/// The record inside a caller's buffer: at the first 64-byte boundary at or after p.
inline SResizeSpec* FindResizeSpec(void* p) {
    return (SResizeSpec*)((uintptr_t)p + (-(uintptr_t)p & 63));
}
inline const SResizeSpec* FindResizeSpec(const void* p) { return FindResizeSpec(const_cast<void*>(p)); }

/// Q14 to integer with the border rules' rounding; E from 0 to 2^31 - 1.
inline uint32_t RoundQ14(uint32_t nE) { return (nE + ((nE >> kQ14Bits) & 1) + kQ14Half) >> kQ14Bits; }

/// The body of ResizeLinear after its entry checks (nBorder already mapped).
ImageStatus ResizeLinearTile(const SResizeKernels& kernels, const uint8_t* pSrc, int32_t nSrcStep, uint8_t* pDst,
                             int32_t nDstStep, SImagePoint dstOffset, SImageSize dst, int32_t nBorder,
                             const uint8_t* pBorderValue, const SResizeSpec* pSpec, uint8_t* pBuffer);

/// Computes an nCols x nRows rectangle whose taps all lie in readable memory, filtering each
/// needed source row once (two-row cache).
void ResizeLinearInterior(const SResizeKernels& kernels, const uint8_t* pSrc, uint8_t* pDst, intptr_t nSrcStep,
                          intptr_t nDstStep, int32_t nCols, int32_t nRows, const int32_t* pnRowIndex,
                          const int32_t* pnColumnOffset, const uint16_t* psRowWeight,
                          const uint16_t* psColumnWeights, int16_t* psRowA, int16_t* psRowB);

/// What the two border rules are given.
struct SResizeBorderArgs {
    const uint8_t* pSrc;        ///< source pixel (ox, oy)
    uint8_t* pDst;              ///< the tile's first pixel
    intptr_t nSrcStep;
    intptr_t nDstStep;
    int32_t nOriginOffset;      ///< 3 * ox
    int32_t nOriginRow;         ///< oy
    int32_t nSrcWidth;
    int32_t nSrcHeight;
    int32_t nX, nY;             ///< the tile's offset in the destination
    int32_t nWidth, nHeight;    ///< the clipped tile
    const int32_t* pnRowIndex;
    const int32_t* pnColumnOffset;
    const uint16_t* psRowWeight;      ///< the whole axisY table
    const uint16_t* psColumnWeights;  ///< the whole axisX pair table
    int32_t nTop, nBottom, nLeft, nRight;
};

/// Write the top band, the left and right strips and the bottom band of the tile.
void ResizeBorderReplicate(const SResizeBorderArgs& args);
void ResizeBorderReflect(const SResizeBorderArgs& args);

} // namespace korlan
