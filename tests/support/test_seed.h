// The seed of the randomised tests: KORLAN_TEST_SEED when set, else a fresh one per run,
// printed when first drawn. KORLAN_TRACE_SEED() also puts it into the message of every failure
// in the enclosing scope.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace korlan {
namespace testing_support {

inline uint32_t TestSeed() {
    static const uint32_t s_nSeed = [] {
        const char* psz = std::getenv("KORLAN_TEST_SEED");
        const uint32_t nSeed = psz ? uint32_t(std::strtoul(psz, nullptr, 0)) : std::random_device{}();
        std::printf("random seed %u (KORLAN_TEST_SEED=%u repeats it)\n", nSeed, nSeed);
        return nSeed;
    }();
    return s_nSeed;
}

inline void FillRandom(uint8_t* p, size_t nSize, std::mt19937& rng) {
    for (size_t i = 0; i < nSize; ++i) p[i] = uint8_t(rng());
}

} // namespace testing_support
} // namespace korlan

#define KORLAN_TRACE_SEED()                                                               \
    SCOPED_TRACE("random seed " + std::to_string(::korlan::testing_support::TestSeed()) + \
                 " (KORLAN_TEST_SEED=<seed> repeats it)")
