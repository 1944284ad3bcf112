/*
 * Builds made-up CPUID readings, turns them into a feature mask with ComputeCpuFeatures, and
 * checks the level and status that ChooseCpuLevel picks for that mask. Other tests check how XCR0
 * and the highest basic leaf gate the mask bits, and the warnings for undefined, missing and
 * below-minimum features. SelectCpuLevel's forced path, which writes the global caches
 * g_DetectedCpuFeatures and g_EnabledCpuFeatures, is also covered, and that test restores them
 * afterwards. GetCpuFeatures is checked for a null mask and for both ways of returning CPUID
 * registers.
 */
#include <gtest/gtest.h>

#include "primitives/cpu_features.h"

namespace korlan {
namespace {

// Register bits of made-up processors.
constexpr uint32_t kEdxBase = (1u << 23) | (1u << 25) | (1u << 26); // MMX SSE SSE2
// Leaf 1 ECX bits.
constexpr uint32_t kEcxSse3 = 1u << 0, kEcxSsse3 = 1u << 9, kEcxFma = 1u << 12, kEcxSse41 = 1u << 19,
                   kEcxSse42 = 1u << 20, kEcxMovbe = 1u << 22, kEcxOsxsave = 1u << 27, kEcxAvx = 1u << 28;
// Leaf 7 subleaf 0 EBX bits, named as the cases below use them.
constexpr uint32_t kEbxBmi1 = 1u << 3, kEbxAvx2 = 1u << 5, kEbxBmi2 = 1u << 8, kEbxF = 1u << 16, kEbxDq = 1u << 17,
                   kEbxPf = 1u << 26, kEbxEr = 1u << 27, kEbxCd = 1u << 28, kEbxBw = 1u << 30, kEbxVl = 1u << 31;
// Every SSE level above SSE2.
constexpr uint32_t kEcxSseAll = kEcxSse3 | kEcxSsse3 | kEcxSse41 | kEcxSse42;
constexpr uint32_t kEbxAvx2Set = kEbxAvx2 | kEbxBmi1 | kEbxBmi2;
// The five leaf 7 bits that the "Avx512" case needs on top of the AVX2 set.
constexpr uint32_t kEbxAvx512Set = kEbxF | kEbxCd | kEbxBw | kEbxDq | kEbxVl;

// Register arrays are indexed EAX, EBX, ECX, EDX. The default highest basic leaf of 13 keeps leaf
// 7 readable, EDX always reports MMX, SSE and SSE2, and every other reading stays zero.
SCpuidReadings MakeCpu(uint32_t nEcx1, uint32_t nEbx7, uint64_t nXcr0, uint32_t nMaxLeaf = 13) {
    SCpuidReadings r{};
    r.nMaxBasicLeaf = nMaxLeaf;
    r.nMaxExtendedLeaf = 0x80000008u;
    r.aLeaf1[2] = nEcx1;
    r.aLeaf1[3] = kEdxBase;
    r.aLeaf7[1] = nEbx7;
    r.nXcr0 = nXcr0;
    return r;
}

struct SLevelCase {
    const char* pszName;
    SCpuidReadings cpu;
    int32_t nLevel;
    ImageStatus status;
};

void PrintTo(const SLevelCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class CpuLevelChoice : public testing::TestWithParam<SLevelCase> {};

TEST_P(CpuLevelChoice, DetectedProcessorGetsItsLevel) {
    const SLevelCase& c = GetParam();
    // The same mask serves as the request and as the processor's features, so only the level rules
    // and the OS-state bits decide.
    const CpuFeatureMask detected = ComputeCpuFeatures(c.cpu);
    int32_t nLevel = -1;
    CpuFeatureMask enabled = 0;
    EXPECT_EQ(ChooseCpuLevel(detected, detected, &nLevel, &enabled), c.status);
    EXPECT_EQ(nLevel, c.nLevel);
}

// Every SSE level, plus OSXSAVE, AVX and FMA in leaf 1 ECX.
const uint32_t kAvxCpu = kEcxSseAll | kEcxOsxsave | kEcxAvx | kEcxFma;
// The AVX cases need XCR0 bits 1 and 2 (0x7); AVX-512 also needs bits 5-7 (0xE7). With XCR0 0x1,
// AVX2 drops to level 2, and AVX-512 with only 0x7 falls to 4. Without FMA, the AVX2 set reaches
// only 3. F, CD, ER and PF without BW, DQ and VL stay at 4. A highest basic leaf of 6 hides leaf 7
// and gives 3.
INSTANTIATE_TEST_SUITE_P(
    MadeUpProcessors, CpuLevelChoice,
    testing::Values(SLevelCase{"Sse2Only", MakeCpu(0, 0, 0), 0, IMG_OK},
                    SLevelCase{"Sse3", MakeCpu(kEcxSse3, 0, 0), 0, IMG_OK},
                    SLevelCase{"MovbeSsse3", MakeCpu(kEcxSse3 | kEcxSsse3 | kEcxMovbe, 0, 0), 1, IMG_OK},
                    SLevelCase{"Sse42WithoutSse41", MakeCpu(kEcxSse3 | kEcxSsse3 | kEcxSse42, 0, 0), 2,
                               IMG_WRN_LEVEL_INCOMPLETE},
                    SLevelCase{"Avx2WithoutOsState", MakeCpu(kAvxCpu, kEbxAvx2Set, 0x1), 2, IMG_WRN_FEATURE_MISSING},
                    SLevelCase{"Avx2WithoutFmaIsAvx", MakeCpu(kAvxCpu & ~kEcxFma, kEbxAvx2Set, 0x7), 3, IMG_OK},
                    SLevelCase{"Avx2", MakeCpu(kAvxCpu, kEbxAvx2Set, 0x7), 4, IMG_OK},
                    SLevelCase{"Avx512", MakeCpu(kAvxCpu, kEbxAvx2Set | kEbxAvx512Set, 0xE7), 5, IMG_OK},
                    SLevelCase{"Avx512WithoutOsState", MakeCpu(kAvxCpu, kEbxAvx2Set | kEbxAvx512Set, 0x7), 4,
                               IMG_WRN_FEATURE_MISSING},
                    SLevelCase{"Avx512FCdErPf", MakeCpu(kAvxCpu, kEbxF | kEbxCd | kEbxEr | kEbxPf, 0xE7), 4,
                               IMG_WRN_LEVEL_INCOMPLETE},
                    SLevelCase{"BasicLeafBelow7", MakeCpu(kAvxCpu, kEbxAvx2Set | kEbxAvx512Set, 0xE7, 6), 3, IMG_OK}),
    [](const testing::TestParamInfo<SLevelCase>& info) { return info.param.pszName; });

TEST(CpuFeatures, BasicLeafBelow7LeavesEveryLeaf7BitClear) {
    // Every leaf 7 EBX bit and every XCR0 bit is set, but leaf 7 lies beyond the highest basic
    // leaf of 6.
    const CpuFeatureMask m = ComputeCpuFeatures(MakeCpu(kAvxCpu, 0xFFFFFFFFu, ~0ull, 6));
    EXPECT_EQ(m & (CPU_FEATURE_AVX2 | 0x10000 | 0x20000 | 0x80000 | 0x7FF00000ull | (0x1Full << 32)), 0u);
    // The AVX OS-state bit comes from XCR0, which does not depend on leaf 7.
    EXPECT_NE(m & CPU_FEATURE_AVX_OS, 0u);
}

TEST(CpuFeatures, OsStateBitsFollowXcr0) {
    // XCR0 0xE0 has bits 5-7 but neither bit 1 nor bit 2.
    const SCpuidReadings cpu = MakeCpu(kAvxCpu, kEbxAvx2Set | kEbxAvx512Set, 0xE0);
    const CpuFeatureMask m = ComputeCpuFeatures(cpu);
    EXPECT_EQ(m & CPU_FEATURE_AVX_OS, 0u);    // XCR0 bits 1 and 2 missing
    EXPECT_NE(m & CPU_FEATURE_AVX512_OS, 0u); // bits 5-7 alone decide AVX-512 state
    EXPECT_NE(m & CPU_FEATURE_AVX, 0u);       // the processor bit stays
}

TEST(CpuLevelSelect, UndefinedBitsWarnButStillChoose) {
    const CpuFeatureMask detected = 0xDF;
    int32_t nLevel = -1;
    CpuFeatureMask enabled = 0;
    // The undefined bit is also absent from the processor, and the later rule's status wins.
    EXPECT_EQ(ChooseCpuLevel(detected | (1ull << 40), detected, &nLevel, &enabled), IMG_WRN_FEATURE_MISSING);
    EXPECT_EQ(nLevel, 2);
    // Once the processor also reports bit 40, only the undefined-bit warning remains, and the
    // level stays at 2 in both calls.
    EXPECT_EQ(ChooseCpuLevel(detected | (1ull << 40), detected | (1ull << 40), &nLevel, &enabled),
              IMG_WRN_FEATURE_UNDEFINED);
    EXPECT_EQ(nLevel, 2);
}

TEST(CpuLevelSelect, BelowMinimumAndMissingFeature) {
    int32_t nLevel = -1;
    CpuFeatureMask enabled = 0;
    // Even below the minimum, a level is chosen: 0.
    EXPECT_EQ(ChooseCpuLevel(0x3, 0x3, &nLevel, &enabled), IMG_WRN_CPU_BELOW_MINIMUM);
    EXPECT_EQ(nLevel, 0);
    // The processor mask 0x5F lacks the 0x80 bit that the request 0xDF holds. The level is still
    // 2, and the enabled set comes back as the request unchanged.
    EXPECT_EQ(ChooseCpuLevel(0xDF, 0x5F, &nLevel, &enabled), IMG_WRN_FEATURE_MISSING);
    EXPECT_EQ(nLevel, 2);
    EXPECT_EQ(enabled, 0xDFu);
}

TEST(CpuLevelSelect, ForcedPathTakesTheMaskAndFillsTheCache) {
    // Fill the cache with the real processor first: saving an empty cache and restoring it
    // with the valid flag left set would make every later detection report no features.
    CpuFeatureMask savedDetected = 0;
    DetectCpuFeatures(&savedDetected);
    const CpuFeatureMask savedEnabled = g_EnabledCpuFeatures;
    // Sets the enabled cache to 0x1F, so the test can tell that the forced call moves this set
    // into the detected cache.
    SetEnabledCpuFeatures(0x1F);
    int32_t nLevel = -1;
    // With CPU_FEATURES_FORCED, the low bits 0x7 are taken as the mask instead of running
    // detection, and they give level 0.
    EXPECT_EQ(SelectCpuLevel(CPU_FEATURES_FORCED | 0x7, &nLevel), IMG_OK);
    EXPECT_EQ(nLevel, 0);
    EXPECT_EQ(g_DetectedCpuFeatures, 0x1Fu); // the enabled set from before the call
    EXPECT_EQ(g_EnabledCpuFeatures, 0x7u);
    // Restore the real processor's cache for the other tests.
    g_DetectedCpuFeatures = savedDetected;
    g_EnabledCpuFeatures = savedEnabled;
}

TEST(CpuFeatures, GetCpuFeaturesNullMaskAndQueries) {
    uint32_t aInfo[4] = {7, 0xAAAA, 0, 0xBBBB};
    // A null mask is refused before anything is written to aInfo.
    EXPECT_EQ(GetCpuFeatures(nullptr, aInfo), IMG_ERR_NULL_PTR);
    EXPECT_EQ(aInfo[1], 0xAAAAu);

    CpuFeatureMask detected;
    DetectCpuFeatures(&detected);
    uint32_t aLeaf7[4];
    CpuidQuery(aLeaf7, 7, 0);
    // With the query value in the mask, GetCpuFeatures returns the detected mask and fills aInfo
    // with the registers of the leaf named in aInfo[0], here 7.
    CpuFeatureMask mask = CPU_INFO_QUERY_MAGIC;
    EXPECT_EQ(GetCpuFeatures(&mask, aInfo), IMG_OK);
    EXPECT_EQ(mask, detected);
    EXPECT_EQ(aInfo[1], aLeaf7[1]);
    EXPECT_EQ(aInfo[2], aLeaf7[2]);

    uint32_t aLeaf1[4];
    CpuidQuery(aLeaf1, 1, 0);
    uint32_t aOther[4] = {7, 0, 0, 0};
    mask = 0;
    // With a mask of 0, the 7 in aOther[0] is not used as a leaf, and the registers of leaf 1 come
    // back.
    EXPECT_EQ(GetCpuFeatures(&mask, aOther), IMG_OK);
    EXPECT_EQ(aOther[0], aLeaf1[0]);
    EXPECT_EQ(aOther[2], aLeaf1[2]);
}

} // namespace
} // namespace korlan
