// Runs a test in a process where no primitive has been called yet. Under CTest every test
// has its own process, so the body runs in place; when the whole program runs, the test is
// run again in a child process of this program with a filter for it alone.
#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "primitives/dispatch.h"

namespace korlan {
namespace testing_support {

constexpr const char* kFreshChildVariable = "KORLAN_FRESH_CHILD";

/// Starts this program again for the tests that sFilter selects, with kFreshChildVariable set;
/// its standard output and error are read from the pipe returned (null on failure, with the
/// reason in *pError).
inline FILE* StartThisProgramAgain(const std::string& sFilter, std::string* pError) {
#ifdef _WIN32
    wchar_t wszExe[MAX_PATH * 4];
    const DWORD nLen = GetModuleFileNameW(nullptr, wszExe, DWORD(std::size(wszExe)));
    if (nLen == 0 || nLen >= std::size(wszExe)) {
        *pError = "cannot find this program";
        return nullptr;
    }
    // cmd.exe takes the outer quotes off and keeps the program's own.
    const std::wstring command = L"\"\"" + std::wstring(wszExe) + L"\" --gtest_filter=" +
                                 std::wstring(sFilter.begin(), sFilter.end()) + L" 2>&1\"";
    _putenv((std::string(kFreshChildVariable) + "=1").c_str());
    FILE* pPipe = _wpopen(command.c_str(), L"rb");
    _putenv((std::string(kFreshChildVariable) + "=").c_str());
    if (!pPipe) *pError = "cannot run this program again";
    return pPipe;
#else
    char szExe[4096];
    const ssize_t nLen = readlink("/proc/self/exe", szExe, sizeof(szExe) - 1);
    if (nLen <= 0) {
        *pError = "cannot find this program";
        return nullptr;
    }
    szExe[nLen] = '\0';
    const std::string sCommand =
        std::string(kFreshChildVariable) + "=1 '" + szExe + "' --gtest_filter='" + sFilter + "' 2>&1";
    FILE* pPipe = popen(sCommand.c_str(), "r");
    if (!pPipe) *pError = "cannot run " + sCommand;
    return pPipe;
#endif
}

/// Waits for a program from StartThisProgramAgain; its exit status (0 for success).
inline int FinishProgram(FILE* pPipe) {
#ifdef _WIN32
    return _pclose(pPipe);
#else
    return pclose(pPipe);
#endif
}

/// True when the caller should run the test body here; false when a child process ran it
/// (its result is already recorded in this test).
inline bool RunsInFreshProcess() {
    if (LoadCpuLevel() == -1) return true;
    if (std::getenv(kFreshChildVariable)) {
        ADD_FAILURE() << "the level was already chosen in a fresh process";
        return false;
    }
    const testing::TestInfo* pInfo = testing::UnitTest::GetInstance()->current_test_info();
    const std::string sFilter = std::string(pInfo->test_suite_name()) + "." + pInfo->name();
    std::string sError;
    FILE* pPipe = StartThisProgramAgain(sFilter, &sError);
    if (!pPipe) {
        ADD_FAILURE() << sError;
        return false;
    }
    std::string sOutput;
    char szChunk[4096];
    size_t nRead;
    while ((nRead = fread(szChunk, 1, sizeof(szChunk), pPipe)) > 0) sOutput.append(szChunk, nRead);
    const int nStatus = FinishProgram(pPipe);
    EXPECT_EQ(nStatus, 0) << sOutput;
    EXPECT_NE(sOutput.find("[  PASSED  ] 1 test."), std::string::npos) << sOutput;
    return false;
}

} // namespace testing_support
} // namespace korlan
