// The first call of any entry chooses the level for every entry, also when several threads
// make their first calls at once. Each test needs a process in which no primitive has run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "primitives/aligned_alloc.h"
#include "primitives/fresh_process.h"
#include "primitives/runnable_level.h"
#include "primitives/sum_channels.h"

namespace korlan {
namespace {

using testing_support::RunsInFreshProcess;

// A 3 x 2 image with a padding byte after each row, and its channel totals.
const uint8_t kImage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 99, 10, 20, 30, 40, 50, 60, 70, 80, 90};
const double kImageSums[3] = {1 + 4 + 7 + 10 + 40 + 70, 2 + 5 + 8 + 20 + 50 + 80, 3 + 6 + 9 + 30 + 60 + 90};

bool SumsTheImage() {
    double adSum[4] = {0, 0, 0, -1.0};
    return SumImageChannels(kImage, 10, {3, 2}, adSum) == IMG_OK && adSum[0] == kImageSums[0] &&
           adSum[1] == kImageSums[1] && adSum[2] == kImageSums[2] && adSum[3] == -1.0;
}

bool AllocatesAlignedBlock() {
    void* p = AllocAligned(100);
    if (!p) return false;
    const bool bAligned = reinterpret_cast<uintptr_t>(p) % 64 == 0;
    std::memset(p, 1, 100);
    FreeAligned(p);
    return bAligned;
}

struct SFirstCall {
    const char* pszName;
    bool (*pfnCallAndCheck)(); // the first call; true when its result is the variant's
};

void PrintTo(const SFirstCall& c, std::ostream* pOs) { *pOs << c.pszName; }

const SFirstCall kFirstCalls[] = {
    {"AllocAligned", AllocatesAlignedBlock},
    {"AllocAlignedRefused", [] { return AllocAligned(-1) == nullptr; }},
    {"FreeAlignedNull",
     [] {
         FreeAligned(nullptr);
         return true;
     }},
    {"SumImageChannels", SumsTheImage},
    {"SumImageChannelsError",
     [] {
         double adSum[3] = {5, 5, 5};
         return SumImageChannels(kImage, 10, {3, -2}, adSum) == IMG_ERR_SIZE && adSum[0] == 5;
     }},
};

class FirstCallOfAnEntry : public testing::TestWithParam<SFirstCall> {};

INSTANTIATE_TEST_SUITE_P(Entries, FirstCallOfAnEntry, testing::ValuesIn(kFirstCalls),
                         [](const testing::TestParamInfo<SFirstCall>& info) { return info.param.pszName; });

TEST_P(FirstCallOfAnEntry, ReturnsTheVariantsResultAndSetsTheLevelForAll) {
    if (!RunsInFreshProcess()) return;
    EXPECT_TRUE(GetParam().pfnCallAndCheck());
    EXPECT_EQ(LoadCpuLevel(), HighestRunnableLevel());
    // Every other entry now runs at that level straight away.
    EXPECT_TRUE(SumsTheImage());
    EXPECT_TRUE(AllocatesAlignedBlock());
}

// Run once under ThreadSanitizer as well: a second initialisation racing the first would
// show there as a data race on the feature cache.
TEST(CpuDispatchFirstCall, ConcurrentFirstCallersShareOneLevel) {
    if (!RunsInFreshProcess()) return;
    constexpr int kThreads = 8;
    std::atomic<int> nReady{0};
    std::atomic<bool> bGo{false};
    std::vector<int32_t> anLevel(kThreads, -2);
    std::vector<char> abResultOk(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            nReady.fetch_add(1);
            while (!bGo.load(std::memory_order_acquire)) {}
            abResultOk[i] = (i % 2 ? SumsTheImage() : AllocatesAlignedBlock()) ? 1 : 0;
            anLevel[i] = LoadCpuLevel();
        });
    while (nReady.load() < kThreads) std::this_thread::yield();
    bGo.store(true, std::memory_order_release);
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(abResultOk[i]) << "thread " << i;
        EXPECT_EQ(anLevel[i], HighestRunnableLevel()) << "thread " << i;
    }
}

} // namespace
} // namespace korlan
