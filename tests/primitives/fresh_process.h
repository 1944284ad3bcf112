// Runs a test in a process where no primitive has been called yet. Under CTest every test
// has its own process, so the body runs in place; when the whole program runs, the test is
// run again in a child process of this program with a filter for it alone.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "primitives/dispatch.h"

namespace korlan {
namespace testing_support {

constexpr const char* kFreshChildVariable = "KORLAN_FRESH_CHILD";

/// True when the caller should run the test body here; false when a child process ran it
/// (its result is already recorded in this test).
inline bool RunsInFreshProcess() {
    if (LoadCpuLevel() == -1) return true;
    if (std::getenv(kFreshChildVariable)) {
        ADD_FAILURE() << "the level was already chosen in a fresh process";
        return false;
    }
    char szExe[4096];
    const ssize_t nLen = readlink("/proc/self/exe", szExe, sizeof(szExe) - 1);
    if (nLen <= 0) {
        ADD_FAILURE() << "cannot find this program";
        return false;
    }
    szExe[nLen] = '\0';
    const testing::TestInfo* pInfo = testing::UnitTest::GetInstance()->current_test_info();
    const std::string sFilter = std::string(pInfo->test_suite_name()) + "." + pInfo->name();
    const std::string sCommand = std::string(kFreshChildVariable) + "=1 '" + szExe +
                                 "' --gtest_filter='" + sFilter + "' 2>&1";
    FILE* pPipe = popen(sCommand.c_str(), "r");
    if (!pPipe) {
        ADD_FAILURE() << "cannot run " << sCommand;
        return false;
    }
    std::string sOutput;
    char szChunk[4096];
    size_t nRead;
    while ((nRead = fread(szChunk, 1, sizeof(szChunk), pPipe)) > 0) sOutput.append(szChunk, nRead);
    const int nStatus = pclose(pPipe);
    EXPECT_EQ(nStatus, 0) << sOutput;
    EXPECT_NE(sOutput.find("[  PASSED  ] 1 test."), std::string::npos) << sOutput;
    return false;
}

} // namespace testing_support
} // namespace korlan
