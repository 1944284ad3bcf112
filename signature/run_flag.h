// The library-wide run flag: 1 from load time, 0 after SignVideoDisable until SignVideoEnable.
// Computations poll it to stop early. Every access is a single relaxed load or store.
#pragma once

#include <atomic>
#include <cstdint>

namespace korlan {

extern std::atomic<int32_t> g_bEnabled;

} // namespace korlan
