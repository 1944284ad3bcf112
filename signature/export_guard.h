// No exception may cross the library's C interface: every export runs its body through here.
#pragma once

#include <cstdint>

namespace korlan {

/// Runs body() and returns its result, or nFailure if it throws anything.
template <typename Body>
int32_t GuardExport(int32_t nFailure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return nFailure;
    }
}

} // namespace korlan
