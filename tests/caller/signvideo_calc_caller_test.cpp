// A program as a caller of the library writes it: it sees only the public headers and links
// libKorlan.so and libKorlanCom.so, not the static core the other tests use.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Korlan.h"
#include "KorlanCom.h"

namespace {

const std::string kVideo = std::string(KORLAN_FIXTURE_DIR) + "/ds_12_9_seconds.mkv"; // 32 x 32, moving

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

thread_local std::vector<std::u16string>* t_pLog = nullptr;

void KORLAN_CALL CollectLine(const KorlanChar16* pwszLine) {
    if (t_pLog != nullptr) t_pLog->emplace_back(pwszLine);
}

// SignVideoCalc over the first three seconds, without a clock; its log lines go to *pLog.
int32_t CalcThroughDirectShow(SVideoSignature* pVideo, std::vector<std::u16string>* pLog) {
    SignVideoInit(pVideo, 0, 3);
    const int32_t bCancel = 0;
    t_pLog = pLog;
    const int32_t nResult =
        SignVideoCalc(Utf16(kVideo).c_str(), pVideo, nullptr, nullptr, 1, &bCancel, nullptr, nullptr, CollectLine);
    t_pLog = nullptr;
    return nResult;
}

TEST(SharedLibraryCaller, ComputesThroughDirectShowOnceComIsInitialised) {
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE));
    SVideoSignature direct{};
    std::vector<std::u16string> log;
    EXPECT_EQ(1, CalcThroughDirectShow(&direct, &log));
    CoUninitialize();
    CoUninitialize();

    EXPECT_EQ(3 * 1540, direct.cbData);
    EXPECT_EQ(32, direct.nWidth);
    EXPECT_EQ(32, direct.nHeight);
    EXPECT_EQ(12, direct.nDuration);

    // The FFmpeg front end sees the same pictures at the same seconds.
    SVideoSignature viaFfmpeg{};
    SignVideoInit(&viaFfmpeg, 0, 3);
    const int32_t bCancel = 0;
    ASSERT_EQ(
        1, SignVideoCalc2(kVideo.c_str(), &viaFfmpeg, nullptr, nullptr, nullptr, &bCancel, nullptr, nullptr, nullptr));
    double dDiff = -1.0;
    SignVideoDiff(&direct, &viaFfmpeg, &dDiff, nullptr, 0);
    EXPECT_GE(dDiff, 0.0);
    EXPECT_LT(dDiff, 1.0);
    SignVideoFree(&direct);
    SignVideoFree(&viaFfmpeg);
}

// COM is per thread: a thread that never initialised it, or has uninitialised it again, cannot
// build the graph.
TEST(SharedLibraryCaller, DirectShowFailsOnAThreadWithoutCom) {
    for (const bool bInitialisedBefore : {false, true}) {
        SVideoSignature video{};
        std::vector<std::u16string> log;
        int32_t nResult = -1;
        std::thread caller([&] {
            if (bInitialisedBefore) {
                if (CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == S_OK) CoUninitialize();
            }
            nResult = CalcThroughDirectShow(&video, &log);
        });
        caller.join();
        EXPECT_EQ(0, nResult) << bInitialisedBefore;
        EXPECT_EQ(0, video.cbData);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(u"SignVideoCalc: CoCreateInstance(CLSID_FilterGraph) failed\n", log.back()) << bInitialisedBefore;
    }
}

} // namespace
