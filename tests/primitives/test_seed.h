// The seed of the randomised tests: KORLAN_TEST_SEED when set, else a fresh one per run.
// KORLAN_TRACE_SEED() puts it into the message of every failure in the enclosing scope.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace korlan {
namespace testing_support {

inline uint32_t TestSeed() {
    static const uint32_t s_nSeed = [] {
        const char* psz = std::getenv("KORLAN_TEST_SEED");
        return psz ? uint32_t(std::strtoul(psz, nullptr, 0)) : std::random_device{}();
    }();
    return s_nSeed;
}

inline void FillRandom(uint8_t* p, size_t nSize, std::mt19937& rng) {
    for (size_t i = 0; i < nSize; ++i) p[i] = uint8_t(rng());
}

} // namespace testing_support
} // namespace korlan

#define KORLAN_TRACE_SEED()                                                                        \
    SCOPED_TRACE("random seed " + std::to_string(::korlan::testing_support::TestSeed()) +          \
                 " (KORLAN_TEST_SEED=<seed> repeats it)")
