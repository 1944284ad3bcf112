// Tests that run at every processor level: one instance per level, named after it, each
// calling that level's variant directly; levels the processor cannot run are skipped, saying so.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "primitives/image_types.h"
#include "primitives/runnable_level.h"

/// Skips the current test, saying why, when the processor cannot run nLevel.
#define KORLAN_SKIP_UNLESS_RUNNABLE(nLevel)                                                   \
    do {                                                                                      \
        if ((nLevel) > ::korlan::HighestRunnableLevel())                                      \
            GTEST_SKIP() << "this processor cannot run level " << (nLevel) << " (highest is " \
                         << ::korlan::HighestRunnableLevel() << ")";                          \
    } while (0)

namespace korlan {
namespace testing_support {

/// Every level, as a parameter generator.
inline auto AllLevels() { return testing::Range(0, kCpuLevelCount); }

inline std::string LevelName(int32_t nLevel) { return "Level" + std::to_string(nLevel); }

/// Names the instances "Level<N>", or "Level<N>_<case's pszName>" for (level, case) parameters.
struct SLevelTestName {
    std::string operator()(const testing::TestParamInfo<int32_t>& info) const { return LevelName(info.param); }
    template <typename TCase>
    std::string operator()(const testing::TestParamInfo<std::tuple<int32_t, TCase>>& info) const {
        return LevelName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).pszName;
    }
};

/// A suite parameterised by level; instantiate it with KORLAN_INSTANTIATE_FOR_LEVELS.
class LevelTest : public testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { KORLAN_SKIP_UNLESS_RUNNABLE(Level()); }
    int32_t Level() const { return GetParam(); }
};

/// A suite parameterised by (level, case); TCase names itself with a pszName member.
template <typename TCase>
class LevelAndCaseTest : public testing::TestWithParam<std::tuple<int32_t, TCase>> {
protected:
    void SetUp() override { KORLAN_SKIP_UNLESS_RUNNABLE(Level()); }
    int32_t Level() const { return std::get<0>(this->GetParam()); }
    const TCase& Case() const { return std::get<1>(this->GetParam()); }
};

} // namespace testing_support
} // namespace korlan

#define KORLAN_INSTANTIATE_FOR_LEVELS(Suite)                                        \
    INSTANTIATE_TEST_SUITE_P(Levels, Suite, ::korlan::testing_support::AllLevels(), \
                             ::korlan::testing_support::SLevelTestName())

/// One instance per level and case of aCases.
#define KORLAN_INSTANTIATE_FOR_LEVELS_AND_CASES(Suite, aCases)                                                    \
    INSTANTIATE_TEST_SUITE_P(Levels, Suite,                                                                       \
                             testing::Combine(::korlan::testing_support::AllLevels(), testing::ValuesIn(aCases)), \
                             ::korlan::testing_support::SLevelTestName())
