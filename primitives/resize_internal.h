// Internal pieces of the resize shared by its baseline drivers and by the tests: each level's
// kernels, the dispatch tables of the four entries, the record lookup, the tile body and its
// layout, the interior driver and the Q14 border rules.
#pragma once

#include <stdint.h>

#include "primitives/dispatch.h"
#include "primitives/levels/level_kernels.h"
#include "primitives/resize.h"
#include "primitives/resize_fixed_point.h"

namespace korlan {

/// What the shared drivers need from one level: its record arithmetic and floors, its Q14
/// row kernels and its floating-point arithmetic and row kernels.
struct SResizeKernels {
    BuildResizeAxisKernel* pfnBuildResizeAxis;
    FloorDoubleKernel* pfnFloorDouble;
    FloorFloatKernel* pfnFloorFloat;
    ResizeRowHorizontalKernel* pfnRowHorizontal;
    ResizeRowVerticalKernel* pfnRowVertical;
    BlendFloatKernel* pfnBlendFloat;
    RoundFloatU8Kernel* pfnRoundFloatU8;
    ReflectStripFloatKernel* pfnReflectStripFloat;
    ResizeRowHorizontalFloatKernel* pfnRowHorizontalFloat;
    ResizeRowVerticalFloatKernel* pfnRowVerticalFloat;
};

/// Indexed by level.
extern const SResizeKernels g_aResizeKernels[kCpuLevelCount];

typedef ImageStatus (*GetResizeSpecSizeFn)(SImageSize, SImageSize, int32_t, int32_t, int32_t*, int32_t*);
typedef ImageStatus (*InitLinearResizeFn)(SImageSize, SImageSize, SResizeSpec*);
typedef ImageStatus (*GetResizeBufferSizeFn)(const SResizeSpec*, SImageSize, int32_t, int32_t*);
typedef ImageStatus (*ResizeLinearFn)(const uint8_t*, int32_t, uint8_t*, int32_t, SImagePoint, SImageSize, int32_t,
                                      const uint8_t*, const SResizeSpec*, uint8_t*);

/// Slot 0 chooses the level, slot N + 1 is level N's variant.
extern const GetResizeSpecSizeFn g_apfnGetResizeSpecSize[kDispatchSlots];
extern const InitLinearResizeFn g_apfnInitLinearResize[kDispatchSlots];
extern const GetResizeBufferSizeFn g_apfnGetResizeBufferSize[kDispatchSlots];
extern const ResizeLinearFn g_apfnResizeLinear[kDispatchSlots];

/// The record inside a caller's buffer: at the first 64-byte boundary at or after p.
inline SResizeSpec* FindResizeSpec(void* p) { return (SResizeSpec*)((uintptr_t)p + (-(uintptr_t)p & 63)); }
inline const SResizeSpec* FindResizeSpec(const void* p) { return FindResizeSpec(const_cast<void*>(p)); }

/// The low four bits of a border kind: its rule.
constexpr int32_t kBorderRuleMask = 0x0F;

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
                          const int32_t* pnColumnOffset, const uint16_t* psRowWeight, const uint16_t* psColumnWeights,
                          int16_t* psRowA, int16_t* psRowB);

/// One call's tile, the same for both arithmetic paths: where it reads and writes, its
/// clipped size, its source origin (ox, oy), its two tables in the work buffer and its border
/// rows and columns.
struct SResizeTile {
    const uint8_t* pSrc; ///< source pixel (ox, oy)
    uint8_t* pDst;       ///< the tile's first pixel
    intptr_t nSrcStep;
    intptr_t nDstStep;
    int32_t nOriginOffset; ///< 3 * ox
    int32_t nOriginRow;    ///< oy
    int32_t nSrcWidth;
    int32_t nSrcHeight;
    int32_t nX, nY;                       ///< the tile's offset in the destination
    int32_t nWidth, nHeight;              ///< the clipped tile
    int32_t* pnRowIndex;                  ///< per tile row: its upper source row, counted from oy
    int32_t* pnColumnOffset;              ///< per tile column: its left tap's byte offset from ox
    uint8_t* pAfterTables;                ///< the rest of the work buffer, where the row buffers go
    int32_t nTop, nBottom, nLeft, nRight; ///< border positions; 0 on a side declared in memory
};

/// Clips the tile, finds its source origin, fills its tables at the first 64-byte boundary
/// of pBuffer and counts its border positions.
SResizeTile LayOutResizeTile(const SResizeKernels& kernels, const SResizeSpec& spec, const uint8_t* pSrc,
                             int32_t nSrcStep, uint8_t* pDst, int32_t nDstStep, SImagePoint dstOffset, SImageSize dst,
                             int32_t nBorder, uint8_t* pBuffer);

/// The two intermediate rows of an interior nCols wide (3 values per column), each 32-byte
/// aligned, after the tile's tables.
template <typename T>
void PlaceRowBuffers(const SResizeTile& tile, int32_t nCols, T** ppRowA, T** ppRowB) {
    const uintptr_t nRowBytes = ((uintptr_t)nCols * 3 * sizeof(T) + 31) & ~(uintptr_t)31;
    uint8_t* pRowA = tile.pAfterTables + (-(uintptr_t)tile.pAfterTables & 31);
    *ppRowA = (T*)pRowA;
    *ppRowB = (T*)(pRowA + nRowBytes);
}

/// Covers the tile as both arithmetic paths do: fnBorderRule(bReflect) writes the border
/// bands and strips, unless every side is in memory, then fnInterior(nTop, nLeft, nRows,
/// nCols) the block inside them, if there is one.
template <typename BorderRuleFn, typename InteriorFn>
void CoverResizeTile(const SResizeTile& tile, int32_t nBorder, BorderRuleFn fnBorderRule, InteriorFn fnInterior) {
    const bool bReflect = (nBorder & kBorderRuleMask) == IMG_BORDER_REFLECT;
    if ((nBorder & IMG_BORDER_IN_MEM) != IMG_BORDER_IN_MEM) fnBorderRule(bReflect);
    const int32_t nRows = tile.nHeight - tile.nTop - tile.nBottom;
    const int32_t nCols = tile.nWidth - tile.nLeft - tile.nRight;
    if (nRows > 0 && nCols > 0) fnInterior(tile.nTop, tile.nLeft, nRows, nCols);
}

/// The tile's pixel in row j and column k.
inline uint8_t* TilePixel(const SResizeTile& tile, int32_t j, int32_t k) {
    return tile.pDst + j * tile.nDstStep + 3 * (intptr_t)k;
}

/// The Q14 border rules: write the top band, the left and right strips and the bottom band
/// from the whole axisY weight table and the whole axisX pair table.
void ResizeBorderReplicate(const SResizeTile& tile, const uint16_t* psRowWeight, const uint16_t* psColumnWeights);
void ResizeBorderReflect(const SResizeTile& tile, const uint16_t* psRowWeight, const uint16_t* psColumnWeights);

} // namespace korlan
