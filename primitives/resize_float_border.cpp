// The border rules of the floating-point path: the pixels and weights of the Q14 rules
// (resize_border_walk.h), blended by the level's BlendFloat and rounded once, by RoundFloatU8,
// at the end. Where the Q14 reflect rule rounds the blend along each row, this one carries
// floats; in its strips the lower row's blend is not even formed on its own
// (ReflectStripFloat), which can move a result by one.
#include "primitives/resize_border_walk.h"
#include "primitives/resize_float.h"

namespace korlan {

// One blend per pixel: by column k's weight along a row, by row j's down a column.
void ResizeFloatBorderReplicate(const SResizeKernels& kernels, const SResizeTile& t, const float* pfRowWeights,
                                const float* pfColumnWeights) {
    ForEachBorderPixel(t, [&](int32_t j, int32_t k, EBorderRegion region) {
        const SReplicatePair pair = ReplicatePair(t, j, k, region);
        const float w = IsBand(region) ? pfColumnWeights[t.nX + k] : pfRowWeights[t.nY + j];
        uint8_t* pOut = TilePixel(t, j, k);
        for (int c = 0; c < 3; ++c)
            pOut[c] = kernels.pfnRoundFloatU8(kernels.pfnBlendFloat(pair.pFirst[c], pair.pSecond[c], w));
    });
}

// Along the two source rows, then between them; one rounding at the end.
void ResizeFloatBorderReflect(const SResizeKernels& kernels, const SResizeTile& t, const float* pfRowWeights,
                              const float* pfColumnWeights) {
    BlendFloatKernel* const pfnBlend = kernels.pfnBlendFloat;
    ForEachBorderPixel(t, [&](int32_t j, int32_t k, EBorderRegion region) {
        const SReflectRows rows = ReflectRows(t, j, k, region);
        const float wx = pfColumnWeights[t.nX + k], wy = pfRowWeights[t.nY + j];
        const uint8_t* pUpper[2] = {rows.pUpper + rows.taps.nFirst, rows.pUpper + rows.taps.nSecond};
        const uint8_t* pLower[2] = {rows.pLower + rows.taps.nFirst, rows.pLower + rows.taps.nSecond};
        uint8_t* pOut = TilePixel(t, j, k);
        for (int c = 0; c < 3; ++c) {
            const float fUpper = pfnBlend(pUpper[0][c], pUpper[1][c], wx);
            const float v = IsBand(region) ? pfnBlend(fUpper, pfnBlend(pLower[0][c], pLower[1][c], wx), wy)
                                           : kernels.pfnReflectStripFloat(fUpper, pLower[0][c], pLower[1][c], wx, wy);
            pOut[c] = kernels.pfnRoundFloatU8(v);
        }
    });
}

} // namespace korlan
