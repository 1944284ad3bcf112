// The per-level members of the resize, gathered for the shared drivers.
#include "primitives/resize_internal.h"

namespace korlan {

// Positional initializer of one SResizeKernels from level n's namespace: the names must stay in
// the struct's member order, because each one fills the member at its own position.
#define KORLAN_RESIZE_LEVEL_ENTRY(n)                                                                                \
    {                                                                                                               \
        level##n::BuildResizeAxis, level##n::FloorDouble, level##n::FloorFloat, level##n::ResizeRowHorizontal,      \
            level##n::ResizeRowVertical, level##n::BlendFloat, level##n::RoundFloatU8, level##n::ReflectStripFloat, \
            level##n::ResizeRowHorizontalFloat, level##n::ResizeRowVerticalFloat                                    \
    }

// Entry n holds level n's members, so g_aResizeKernels[nLevel] in ResizeLinearAt gives that
// level's record arithmetic, floors and row kernels to the shared drivers.
const SResizeKernels g_aResizeKernels[kCpuLevelCount] = {KORLAN_RESIZE_LEVEL_ENTRY(0), KORLAN_RESIZE_LEVEL_ENTRY(1),
                                                         KORLAN_RESIZE_LEVEL_ENTRY(2), KORLAN_RESIZE_LEVEL_ENTRY(3),
                                                         KORLAN_RESIZE_LEVEL_ENTRY(4), KORLAN_RESIZE_LEVEL_ENTRY(5)};

#undef KORLAN_RESIZE_LEVEL_ENTRY

} // namespace korlan
