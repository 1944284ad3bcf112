/*
 * Tests the single-feature predicates and the helpers that turn CPUID register values into
 * answers: hyper-threading, core count from leaf 4, RDTSCP, and cache size from the leaf 2
 * descriptor bytes. The "For" variants take the readings as arguments, so made-up processors can
 * be checked. Their live counterparts are compared with DetectCpuFeatures on this processor.
 * ComputeCpuInfo fills an SCpuInfo record from SCpuInfoReadings and is tested on made-up readings
 * and on the live record. Finally, the five time-stamp readers are checked to never go backwards
 * when called in turn.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "primitives/cpu_features.h"
#include "primitives/cpu_utils.h"

namespace korlan {
namespace {

struct SFeatureTestCase {
    const char* pszName;
    // Returns 1 when the feature is present and 0 when it is not.
    int32_t (*pfnTest)();
    CpuFeatureMask feature;
};

void PrintTo(const SFeatureTestCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class SingleFeatureTest : public testing::TestWithParam<SFeatureTestCase> {};

// The detection mask reads the same bits through its own table, so a wrong register or
// bit number in a feature test shows up as a disagreement on this processor.
TEST_P(SingleFeatureTest, AgreesWithDetection) {
    CpuFeatureMask detected = 0;
    DetectCpuFeatures(&detected);
    // The mask bit is turned into 1 or 0 to match the predicate's result.
    EXPECT_EQ(GetParam().pfnTest(), (detected & GetParam().feature) ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(ThisProcessor, SingleFeatureTest,
                         testing::Values(SFeatureTestCase{"Mmx", CpuHasMmx, CPU_FEATURE_MMX},
                                         SFeatureTestCase{"Sse", CpuHasSse, CPU_FEATURE_SSE},
                                         SFeatureTestCase{"Sse2", CpuHasSse2, CPU_FEATURE_SSE2},
                                         SFeatureTestCase{"Sse3", CpuHasSse3, CPU_FEATURE_SSE3},
                                         SFeatureTestCase{"Ssse3", CpuHasSsse3, CPU_FEATURE_SSSE3},
                                         SFeatureTestCase{"Sse41", CpuHasSse41, CPU_FEATURE_SSE41},
                                         SFeatureTestCase{"Sse42", CpuHasSse42, CPU_FEATURE_SSE42},
                                         SFeatureTestCase{"Movbe", CpuHasMovbe, CPU_FEATURE_MOVBE}),
                         [](const testing::TestParamInfo<SFeatureTestCase>& info) { return info.param.pszName; });

TEST(SingleFeatureTest, EveryX86_64ProcessorHasLongModeAndTsc) {
    // No mask bit is compared here, so each predicate must simply report 1.
    EXPECT_EQ(CpuHasLongMode(), 1);
    EXPECT_EQ(CpuHasTsc(), 1);
}

TEST(CpuUtils, HyperThreadingNeedsTheBitAndMoreThanOneLogicalProcessor) {
    // EDX bit 28 of leaf 1. EBX bits 16-23 hold the logical processor count.
    constexpr uint32_t kHtt = 1u << 28;
    struct {
        uint32_t nEbx, nEdx;
        int32_t bExpected;
    } aCases[] = {
        {1u << 16, kHtt, 0},                                               // HTT set but one logical processor
        {2u << 16, kHtt, 1},    {0xFFu << 16, kHtt, 1}, {16u << 16, 0, 0}, // many logical processors, HTT clear
        {0xFF00FFFFu, kHtt, 0},                                            // only bits 16-23 count
    };
    for (const auto& c : aCases) {
        // Laid out as EAX, EBX, ECX, EDX of leaf 1.
        const uint32_t aLeaf1[4] = {0, c.nEbx, 0, c.nEdx};
        EXPECT_EQ(HasHyperThreadingFor(aLeaf1), c.bExpected) << std::hex << c.nEbx << " " << c.nEdx;
    }
}

TEST(CpuUtils, CoreCountFromLeaf4) {
    // The first argument is the highest basic leaf and the second leaf 4 EAX. The count is EAX
    // bits 26-31 plus one: 7 << 26 gives 8, and 0xFC000000 gives 63 + 1 = 64. The low bits are
    // ignored.
    EXPECT_EQ(CpuCoreCountFor(3, 0xFC000000u), 1);           // leaf 4 not available
    EXPECT_EQ(CpuCoreCountFor(0x80000004u, 0xFC000000u), 1); // negative as a signed value
    EXPECT_EQ(CpuCoreCountFor(4, (7u << 26) | 0x3FFFFFFu), 8);
    EXPECT_EQ(CpuCoreCountFor(0x16, 0xFC000000u), 64);
    EXPECT_GE(GetCpuCoreCount(), 1);
}

SCpuInfoReadings MadeUpProcessor() {
    SCpuInfoReadings r{};
    r.nMaxBasicLeaf = 0x16;
    r.nMaxExtendedLeaf = 0x80000008u;
    // stepping 7, model 0xC, family 6, type 2, extended model 9, extended family 0x3A, and the
    // reserved bits 14-15 and 28-31 set so that a field taking too many bits shows.
    r.aLeaf1[0] =
        0x7 | (0xCu << 4) | (0x6u << 8) | (0x2u << 12) | (0x3u << 14) | (0x9u << 16) | (0x3Au << 20) | (0xFu << 28);
    // Four logical processors, with HTT set in EDX below, give bHyperThreading 1.
    r.aLeaf1[1] = 4u << 16;
    r.aLeaf1[2] = (1u << 0) | (1u << 19) | (1u << 22) | (1u << 27); // SSE3 SSE4.1 MOVBE OSXSAVE
    r.aLeaf1[3] = (1u << 23) | (1u << 26) | (1u << 28);             // MMX SSE2 HTT
    // The long-mode bit, EDX bit 29 of leaf 0x80000001.
    r.aLeafExt1[3] = 1u << 29;
    // Leaf 4 EAX bits 26-31 hold 5, so nCores is 6.
    r.aLeaf4[0] = 5u << 26;
    // Leaf 2 EAX and EDX are copied into the record as they are.
    r.aLeaf2[0] = 0x00FEFF01u;
    r.aLeaf2[3] = 0x12345678u;
    return r;
}

TEST(CpuUtils, InfoRecordFromMadeUpReadings) {
    SCpuInfo info;
    // Filling with 0xEE shows any field that ComputeCpuInfo leaves unwritten; nReserved must keep
    // that pattern.
    memset(&info, 0xEE, sizeof info);
    ComputeCpuInfo(MadeUpProcessor(), &info);
    EXPECT_EQ(info.nStepping, 7);
    EXPECT_EQ(info.nModel, 0xC);
    EXPECT_EQ(info.nFamily, 6);
    EXPECT_EQ(info.nType, 2);
    EXPECT_EQ(info.nExtModel, 9);
    EXPECT_EQ(info.nExtFamily, 0x3A);
    // The leaf 1 EDX value is stored whole, HTT bit included.
    EXPECT_EQ(info.nFeatureFlags, MadeUpProcessor().aLeaf1[3]);
    EXPECT_EQ(info.nCacheInfoEax, 0x00FEFF01u);
    EXPECT_EQ(info.nCacheInfoEdx, 0x12345678u);
    EXPECT_EQ(info.nReserved, int32_t(0xEEEEEEEEu));
    const int32_t aFlags[] = {info.bMmx,   info.bSse,   info.bSse2,  info.bHyperThreading, info.bSse3, info.bLongMode,
                              info.bSsse3, info.bSse41, info.bSse42, info.bMovbe,          info.bAvx,  info.bOsxsave};
    // SSE is 0 because EDX bit 25 is clear. SSSE3, SSE4.2 and AVX are 0 because their ECX bits are
    // clear. OSXSAVE comes from ECX bit 27.
    const int32_t aExpected[] = {1, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1};
    for (size_t i = 0; i < sizeof aFlags / sizeof aFlags[0]; ++i) EXPECT_EQ(aFlags[i], aExpected[i]) << i;
    EXPECT_EQ(info.nCores, 6);
}

TEST(CpuUtils, InfoRecordWithoutExtendedOrCacheLeaves) {
    SCpuInfoReadings r = MadeUpProcessor();
    r.nMaxExtendedLeaf = 0x80000000u; // the long-mode bit of leaf 0x80000001 is not consulted
    // A highest basic leaf of 3 puts leaf 4 out of reach, so nCores falls back to 1.
    r.nMaxBasicLeaf = 3;
    SCpuInfo info{};
    ComputeCpuInfo(r, &info);
    EXPECT_EQ(info.bLongMode, 0);
    EXPECT_EQ(info.nCores, 1);
}

TEST(CpuUtils, InfoRecordOfThisProcessor) {
    SCpuInfo info;
    memset(&info, 0xEE, sizeof info);
    // The live record must agree with the detection mask and with GetCpuCoreCount on this
    // processor.
    GetCpuInfoRecord(&info);
    CpuFeatureMask detected = 0;
    DetectCpuFeatures(&detected);
    EXPECT_EQ(info.bSse2, 1);
    EXPECT_EQ(info.bLongMode, 1);
    EXPECT_EQ(info.bSse42, (detected & CPU_FEATURE_SSE42) ? 1 : 0);
    EXPECT_EQ(info.bAvx, (detected & CPU_FEATURE_AVX) ? 1 : 0);
    EXPECT_EQ(info.nCores, GetCpuCoreCount());
    EXPECT_EQ(info.nReserved, int32_t(0xEEEEEEEEu));
    GetCpuInfoRecord(nullptr); // ignored
}

struct SDescriptorCase {
    const char* pszName;
    // Leaf 2 registers in the order EAX, EBX, ECX, EDX. The low byte of EAX is the query count.
    uint32_t aLeaf2[4];
    // -1 when no table entry matches a collected byte.
    int32_t nExpected;
};

void PrintTo(const SDescriptorCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class CacheDescriptorLookup : public testing::TestWithParam<SDescriptorCase> {};

// A small caller's table: descriptor byte to a made-up cache size.
const SCacheDescriptorEntry kTable[] = {
    {0x2C, 32}, {0x7A, 256}, {0x49, 4096}, {0x101, 99}, {0, 0},
};

TEST_P(CacheDescriptorLookup, FirstTableEntryThatMatchesWins) {
    // The table is walked in its own order, and each entry is looked for among the collected
    // register bytes.
    EXPECT_EQ(LookupCacheDescriptorFor(GetParam().aLeaf2, kTable), GetParam().nExpected);
}

// In QueryCountNotOne, a count byte of 2 voids the whole leaf, though 0x2C fills every register.
// In Bit31VoidsRegister, EBX has bit 31 set, so its 0x7A is skipped and the 0x49 in EDX gives
// 4096. In NothingCollected, the only descriptor sits in a voided register.
INSTANTIATE_TEST_SUITE_P(MadeUpLeaf2, CacheDescriptorLookup,
                         testing::Values(
                             // 0x49 comes before 0x7A in the registers, but 0x7A comes first in the table.
                             SDescriptorCase{"TableOrderWins", {0x49000001u, 0, 0, 0x0000007Au}, 256},
                             SDescriptorCase{"MatchInEcx", {0x55660001u, 0, 0x00002C00u, 0}, 32},
                             // The count byte itself is no descriptor: 0x01 must not match the 0x101 entry.
                             SDescriptorCase{
                                 "CountByteIsSkipped", {0x55666601u, 0x55555555u, 0x55555555u, 0x55555555u}, -1},
                             SDescriptorCase{"QueryCountNotOne", {0x2C2C2C02u, 0x2C, 0x2C, 0x2C}, -1},
                             SDescriptorCase{"Bit31VoidsRegister", {0x80000001u, 0x8000007Au, 0, 0x00000049u}, 4096},
                             SDescriptorCase{"NothingCollected", {0x80000001u, 0x80000049u, 0, 0}, -1}),
                         [](const testing::TestParamInfo<SDescriptorCase>& info) { return info.param.pszName; });

TEST(CacheDescriptorLookupTable, EmptyOrMissingTable) {
    const uint32_t aLeaf2[4] = {0x49000001u, 0x2C, 0, 0};
    // A zero key ends a table, so the 0x2C entry after it is never reached.
    const SCacheDescriptorEntry aEmpty[] = {{0, 7}, {0x2C, 32}};
    EXPECT_EQ(LookupCacheDescriptorFor(aLeaf2, aEmpty), -1);
    EXPECT_EQ(LookupCacheDescriptorFor(aLeaf2, nullptr), -1);
    // The live lookup stops at the same terminator, whatever this processor's leaf 2 holds.
    EXPECT_EQ(LookupCacheDescriptor(aEmpty), -1);
}

TEST(CpuUtils, RdtscpDetection) {
    // The first argument is the highest extended leaf and the second EDX of leaf 0x80000001, whose
    // bit 27 alone decides.
    EXPECT_EQ(HasRdtscpFor(0x80000008u, 1u << 27), 1);
    EXPECT_EQ(HasRdtscpFor(0x80000008u, ~(1u << 27)), 0);
    EXPECT_EQ(HasRdtscpFor(0x80000000u, 1u << 27), 0); // leaf not available
}

TEST(TimeStamp, ReadsAdvanceInProgramOrder) {
    // Plain RDTSC, RDTSC after or before a CPUID, and RDTSCP after or before a CPUID.
    uint64_t (*const apfnRead[])() = {ReadTsc, ReadTscAfterCpuid, ReadTscBeforeCpuid, ReadTscpAfterCpuid,
                                      ReadTscpBeforeCpuid};
    const uint64_t nFirst = ReadTsc();
    uint64_t nPrevious = nFirst;
    for (int nRound = 0; nRound < 100; ++nRound)
        for (auto pfnRead : apfnRead) {
            const uint64_t n = pfnRead();
            // Any reader returning less than the read before it stops the test at once.
            ASSERT_GE(n, nPrevious) << "round " << nRound;
            nPrevious = n;
        }
    // 500 reads with CPUIDs among them take far more than one tick.
    EXPECT_GT(nPrevious, nFirst);
}

} // namespace
} // namespace korlan
