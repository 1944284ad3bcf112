// Test names and skips for tests that run every processor level.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "primitives/runnable_level.h"

namespace korlan {
namespace testing_support {

using ::korlan::HighestRunnableLevel;

inline std::string LevelName(int32_t nLevel) { return "Level" + std::to_string(nLevel); }

/// Names the instances of tests over (level, case) "Level<N>_<case's pszName>".
struct SLevelAndCaseName {
    template <typename T>
    std::string operator()(const testing::TestParamInfo<std::tuple<int32_t, T>>& info) const {
        return LevelName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).pszName;
    }
};

} // namespace testing_support
} // namespace korlan

/// Skips the current test, saying why, when the processor cannot run nLevel.
#define KORLAN_SKIP_UNLESS_RUNNABLE(nLevel)                                                        \
    do {                                                                                           \
        if ((nLevel) > ::korlan::testing_support::HighestRunnableLevel())                          \
            GTEST_SKIP() << "this processor cannot run level " << (nLevel) << " (highest is "     \
                         << ::korlan::testing_support::HighestRunnableLevel() << ")";              \
    } while (0)
