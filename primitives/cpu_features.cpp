/*
 * Detects processor features from CPUID and XGETBV readings and picks a processor level. ReadCpuid
 * gathers the raw readings and ComputeCpuFeatures turns them into a mask. DetectCpuFeatures
 * computes that mask once and keeps it in g_DetectedCpuFeatures behind the g_bCpuFeaturesValid
 * flag. SelectCpuLevel runs ChooseCpuLevel against that cache and stores the resulting enabled
 * set; a forced request first copies the current enabled set into the cache.
 */
#include "primitives/cpu_features.h"

#include <cpuid.h>

namespace korlan {

CpuFeatureMask g_DetectedCpuFeatures = 0;
std::atomic<int32_t> g_bCpuFeaturesValid{0};
CpuFeatureMask g_EnabledCpuFeatures = CPU_FEATURE_MMX | CPU_FEATURE_SSE | CPU_FEATURE_SSE2;

namespace {

inline bool Bit(uint32_t nValue, int nBit) { return (nValue >> nBit) & 1u; }

uint64_t ReadXcr0() {
    uint32_t nLow, nHigh;
    __asm__ volatile("xgetbv" : "=a"(nLow), "=d"(nHigh) : "c"(0));
    return (uint64_t(nHigh) << 32) | nLow;
}

struct SLevelRung {
    CpuFeatureMask test; // all of these bits
    int32_t nLevel;
    CpuFeatureMask required; // what the level needs
};

// Rungs are tried top down, and the first whose test bits are all in the mask gives the level; the
// last rung tests nothing, so the search always stops inside the table.
const SLevelRung kLevelLadder[] = {
    {0x7300000, 5, 0x73081DF},
    {0xF00000, 4, 0xF081DF},
    {0x8000, 4, 0x81DF},
    {0x100, 3, 0x1DF},
    {0x80, 2, 0xDF},
    {0x40, 1, 0x5F},
    {0x20, 1, 0x3F},
    {0x10, 1, 0x1F},
    {0x8, 0, 0xF},
    {0x4, 0, 0x7},
    {0x2, 0, 0x3},
    {0x0, 0, 0x1},
};
// The last two rungs mean a processor below the SSE2 minimum.
constexpr int kFirstBelowMinimumRung = 10;

} // namespace

void CpuidQuery(uint32_t aOut[4], int32_t nLeaf, int32_t nSubleaf) {
    __cpuid_count(uint32_t(nLeaf), uint32_t(nSubleaf), aOut[0], aOut[1], aOut[2], aOut[3]);
}

int32_t IsCpuidAvailable() { return 1; }

void ReadCpuid(SCpuidReadings* p) {
    *p = SCpuidReadings{};
    uint32_t a[4];
    CpuidQuery(a, 0, 0);
    p->nMaxBasicLeaf = a[0];
    CpuidQuery(a, int32_t(0x80000000u), 0);
    p->nMaxExtendedLeaf = a[0];
    CpuidQuery(p->aLeaf1, 1, 0);
    if (p->nMaxBasicLeaf >= 7) CpuidQuery(p->aLeaf7, 7, 0);
    if (p->nMaxExtendedLeaf >= 0x80000001u) CpuidQuery(p->aLeafExt1, int32_t(0x80000001u), 0);
    // XCR0 is read only when leaf 1 ECX bit 27 (OSXSAVE) is set.
    if (Bit(p->aLeaf1[2], 27)) p->nXcr0 = ReadXcr0();
}

int32_t IsOsAvxEnabledFor(const SCpuidReadings& r) {
    const uint32_t nEcx = r.aLeaf1[2];
    if (!Bit(nEcx, 27) || !Bit(nEcx, 28)) return 0;
    return (r.nXcr0 & 0x6) == 0x6 ? 1 : 0;
}

int32_t IsOsAvx512EnabledFor(const SCpuidReadings& r) {
    if (!Bit(r.aLeaf1[2], 27)) return 0;
    return (r.nXcr0 & 0xE0) == 0xE0 ? 1 : 0;
}

int32_t IsOsAvxEnabled() {
    SCpuidReadings r;
    ReadCpuid(&r);
    return IsOsAvxEnabledFor(r);
}

int32_t IsOsAvx512Enabled() {
    SCpuidReadings r;
    ReadCpuid(&r);
    return IsOsAvx512EnabledFor(r);
}

CpuFeatureMask ComputeCpuFeatures(const SCpuidReadings& r) {
    CpuFeatureMask m = 0;
    const uint32_t nEcx1 = r.aLeaf1[2], nEdx1 = r.aLeaf1[3];
    struct SBit {
        uint32_t nReg;
        int nBit;
        CpuFeatureMask feature;
    };
    const SBit aLeaf1Bits[] = {
        {nEdx1, 23, CPU_FEATURE_MMX},   {nEdx1, 25, CPU_FEATURE_SSE},      {nEdx1, 26, CPU_FEATURE_SSE2},
        {nEcx1, 0, CPU_FEATURE_SSE3},   {nEcx1, 9, CPU_FEATURE_SSSE3},     {nEcx1, 22, CPU_FEATURE_MOVBE},
        {nEcx1, 19, CPU_FEATURE_SSE41}, {nEcx1, 20, CPU_FEATURE_SSE42},    {nEcx1, 28, CPU_FEATURE_AVX},
        {nEcx1, 25, CPU_FEATURE_AES},   {nEcx1, 1, CPU_FEATURE_PCLMULQDQ}, {nEcx1, 30, CPU_FEATURE_RDRAND},
        {nEcx1, 29, CPU_FEATURE_F16C},
    };
    for (const SBit& b : aLeaf1Bits)
        if (Bit(b.nReg, b.nBit)) m |= b.feature;
    if (Bit(nEcx1, 27) && Bit(nEcx1, 28) && IsOsAvxEnabledFor(r)) m |= CPU_FEATURE_AVX_OS;

    if (r.nMaxBasicLeaf >= 7) {
        const uint32_t nEbx7 = r.aLeaf7[1], nEcx7 = r.aLeaf7[2], nEdx7 = r.aLeaf7[3];
        const SBit aLeaf7Bits[] = {
            {nEbx7, 19, CPU_FEATURE_ADX},          {nEbx7, 18, CPU_FEATURE_RDSEED},
            {nEbx7, 29, CPU_FEATURE_SHA},          {nEbx7, 16, CPU_FEATURE_AVX512F},
            {nEbx7, 28, CPU_FEATURE_AVX512CD},     {nEbx7, 27, CPU_FEATURE_AVX512ER},
            {nEbx7, 26, CPU_FEATURE_AVX512PF},     {nEbx7, 30, CPU_FEATURE_AVX512BW},
            {nEbx7, 17, CPU_FEATURE_AVX512DQ},     {nEbx7, 31, CPU_FEATURE_AVX512VL},
            {nEcx7, 1, CPU_FEATURE_AVX512VBMI},    {nEbx7, 14, CPU_FEATURE_MPX},
            {nEdx7, 3, CPU_FEATURE_AVX512_4FMAPS}, {nEdx7, 2, CPU_FEATURE_AVX512_4VNNIW},
            {nEbx7, 21, CPU_FEATURE_AVX512IFMA},   {nEcx7, 14, CPU_FEATURE_AVX512VPOPCNTDQ},
            {nEcx7, 12, CPU_FEATURE_AVX512BITALG}, {nEdx7, 23, CPU_FEATURE_AVX512FP16},
        };
        for (const SBit& b : aLeaf7Bits)
            if (Bit(b.nReg, b.nBit)) m |= b.feature;
        if (IsOsAvx512EnabledFor(r)) m |= CPU_FEATURE_AVX512_OS;
        // AVX2 is reported only when leaf 1 ECX bit 12 and leaf 7 EBX bits 5, 3 and 8 are all set,
        // matching the header's AVX2 with BMI1, BMI2 and FMA.
        if (Bit(nEcx1, 12) && Bit(nEbx7, 5) && Bit(nEbx7, 3) && Bit(nEbx7, 8)) m |= CPU_FEATURE_AVX2;
    }
    if (r.nMaxExtendedLeaf >= 0x80000001u && Bit(r.aLeafExt1[2], 8)) m |= CPU_FEATURE_PREFETCHW;
    // Bits 4-11 of leaf 1 EAX hold the model and family nibbles, so 0xB1 means family 0xB, model
    // 1.
    if (((r.aLeaf1[0] >> 4) & 0xFF) == 0xB1) m |= CPU_FEATURE_FAMILY_B_MODEL_1;
    return m;
}

int32_t DetectCpuFeatures(CpuFeatureMask* pMask) {
    // After the first call the cache is returned without CPUID; this acquire load pairs with the
    // release store below.
    if (g_bCpuFeaturesValid.load(std::memory_order_acquire)) {
        *pMask = g_DetectedCpuFeatures;
        return 1;
    }
    IsCpuidAvailable();
    SCpuidReadings r;
    ReadCpuid(&r);
    const CpuFeatureMask m = ComputeCpuFeatures(r);
    g_DetectedCpuFeatures = m;
    // Valid only after the mask is in place, so no reader sees the flag without the mask.
    g_bCpuFeaturesValid.store(1, std::memory_order_release);
    *pMask = m;
    return 1;
}

ImageStatus GetCpuFeatures(CpuFeatureMask* pMask, uint32_t aCpuidInfo[4]) {
    CpuFeatureMask detected;
    DetectCpuFeatures(&detected);
    if (!pMask) return IMG_ERR_NULL_PTR;
    // The caller's mask is read before it is overwritten: CPU_INFO_QUERY_MAGIC asks for leaf
    // aCpuidInfo[0], subleaf aCpuidInfo[2]; any other value queries leaf 1.
    const CpuFeatureMask onEntry = *pMask;
    *pMask = detected;
    if (!aCpuidInfo) return IMG_OK;
    if (onEntry == CPU_INFO_QUERY_MAGIC)
        CpuidQuery(aCpuidInfo, int32_t(aCpuidInfo[0]), int32_t(aCpuidInfo[2]));
    else
        CpuidQuery(aCpuidInfo, 1, 0);
    return IMG_OK;
}

ImageStatus ChooseCpuLevel(CpuFeatureMask requested, CpuFeatureMask detected, int32_t* pLevel,
                           CpuFeatureMask* pEnabled) {
    ImageStatus status = IMG_OK;
    CpuFeatureMask mask = requested;
    // A forced request skips every check against the detected mask.
    if (requested & CPU_FEATURES_FORCED) {
        mask = requested & ~CPU_FEATURES_FORCED;
    } else {
        if (mask & kCpuUndefinedFeatureBits) status = IMG_WRN_FEATURE_UNDEFINED;
        if ((mask & (CPU_FEATURE_AVX | CPU_FEATURE_AVX2)) && !(detected & CPU_FEATURE_AVX_OS)) {
            mask &= ~(CPU_FEATURE_AVX | CPU_FEATURE_AVX2);
            status = IMG_WRN_FEATURE_MISSING;
        }
        if ((mask & kCpuAvx512StateBits) && !(detected & CPU_FEATURE_AVX512_OS)) {
            mask &= ~kCpuAvx512StateBits;
            status = IMG_WRN_FEATURE_MISSING;
        }
        // Later warnings overwrite earlier ones, so undefined bits together with a missing feature
        // report IMG_WRN_FEATURE_MISSING.
        if (mask & ~detected) status = IMG_WRN_FEATURE_MISSING;
    }

    int nRung = 0;
    while ((mask & kLevelLadder[nRung].test) != kLevelLadder[nRung].test) ++nRung;
    const SLevelRung& rung = kLevelLadder[nRung];

    ImageStatus ladderStatus = IMG_OK;
    // A mask of exactly 0x7 first passes the rung testing 0x4 (rung 9), giving level 0 with its
    // required 0x7 all present, so there is no warning; a mask of 0x3 stops at rung 10 and reports
    // IMG_WRN_CPU_BELOW_MINIMUM.
    if (nRung >= kFirstBelowMinimumRung)
        ladderStatus = IMG_WRN_CPU_BELOW_MINIMUM;
    else if ((mask & rung.required) != rung.required)
        ladderStatus = IMG_WRN_LEVEL_INCOMPLETE;

    *pEnabled = mask | rung.required;
    *pLevel = rung.nLevel;
    // A warning from the request takes precedence over the ladder's.
    return status != IMG_OK ? status : ladderStatus;
}

ImageStatus SelectCpuLevel(CpuFeatureMask requested, int32_t* pLevel) {
    *pLevel = 0;
    CpuFeatureMask detected = 0;
    // On the forced path the local detected mask stays 0, which ChooseCpuLevel ignores there.
    if (requested & CPU_FEATURES_FORCED)
        ApplyEnabledCpuFeatures();
    else
        DetectCpuFeatures(&detected);
    int32_t nLevel = 0;
    CpuFeatureMask enabled = 0;
    const ImageStatus status = ChooseCpuLevel(requested, detected, &nLevel, &enabled);
    SetEnabledCpuFeatures(enabled);
    *pLevel = nLevel;
    return status;
}

void SetEnabledCpuFeatures(CpuFeatureMask mask) { g_EnabledCpuFeatures = mask; }

void ApplyEnabledCpuFeatures() {
    // Later DetectCpuFeatures and GetCpuFeatures calls then return the enabled set as if detected.
    g_DetectedCpuFeatures = g_EnabledCpuFeatures;
    g_bCpuFeaturesValid.store(1, std::memory_order_release);
}

} // namespace korlan
