// SignVideoCalc2 when memory runs out. An address-space limit is what makes the allocation of
// the longest window fail here; Wine does not enforce the job-object limit that would be the
// Windows counterpart, so this stays with the Linux build.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "ffmpeg_test_support.h"

namespace korlan::test {
namespace {

// Size of this process's address space in bytes.
size_t AddressSpaceInUse() {
    size_t nPages = 0;
    if (FILE* pFile = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(pFile, "%zu", &nPages) != 1) nPages = 0;
        std::fclose(pFile);
    }
    return nPages * 4096;
}

// Runs the longest window, whose state needs 2.1 GB, with 1 GiB more address space than now;
// 0 when the call gave result 0 and stored nothing.
int RunLongestWindowUnderAddressLimit() {
    const rlim_t nLimit = AddressSpaceInUse() + (rlim_t{1} << 30);
    const rlimit limit{nLimit, nLimit};
    setrlimit(RLIMIT_AS, &limit);
    CRecord record(0, 1394469);
    SCalcReport report;
    const int32_t nResult = RunCalc(FixturePath("h264.mp4"), &record.video, &report);
    return nResult == 0 && record.video.pbData == nullptr ? 0 : 1;
}

TEST(Memory, ExhaustionGivesResultZeroInsteadOfAnException) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
    EXPECT_EXIT(std::_Exit(RunLongestWindowUnderAddressLimit()), testing::ExitedWithCode(0), "");
#endif
}

} // namespace
} // namespace korlan::test
