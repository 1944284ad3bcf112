// The caller's cancel flag: an int32 that another thread may set while a computation runs.
#pragma once

#include <cstdint>

namespace korlan {

/// Reads the flag as one 32-bit load, afresh on every call.
inline bool IsCancelRequested(const int32_t* pbCancel) {
#if defined(__GNUC__)
    return __atomic_load_n(pbCancel, __ATOMIC_RELAXED) != 0;
#else
    return *static_cast<const volatile int32_t*>(pbCancel) != 0;
#endif
}

} // namespace korlan
