// Processor feature detection and the choice of the processor level.
#pragma once

#include <atomic>
#include <cstdint>

#include "primitives/image_types.h"

namespace korlan {

typedef uint64_t CpuFeatureMask;

enum : CpuFeatureMask {
    CPU_FEATURE_MMX = 0x1,
    CPU_FEATURE_SSE = 0x2,
    CPU_FEATURE_SSE2 = 0x4,
    CPU_FEATURE_SSE3 = 0x8,
    CPU_FEATURE_SSSE3 = 0x10,
    CPU_FEATURE_MOVBE = 0x20,
    CPU_FEATURE_SSE41 = 0x40,
    CPU_FEATURE_SSE42 = 0x80,
    CPU_FEATURE_AVX = 0x100,
    CPU_FEATURE_AVX_OS = 0x200, ///< the operating system saves the AVX state
    CPU_FEATURE_AES = 0x400,
    CPU_FEATURE_PCLMULQDQ = 0x800,
    CPU_FEATURE_RDRAND = 0x2000,
    CPU_FEATURE_F16C = 0x4000,
    CPU_FEATURE_AVX2 = 0x8000, ///< AVX2 with BMI1, BMI2 and FMA
    CPU_FEATURE_ADX = 0x10000,
    CPU_FEATURE_RDSEED = 0x20000,
    CPU_FEATURE_PREFETCHW = 0x40000,
    CPU_FEATURE_SHA = 0x80000,
    CPU_FEATURE_AVX512F = 0x100000,
    CPU_FEATURE_AVX512CD = 0x200000,
    CPU_FEATURE_AVX512ER = 0x400000,
    CPU_FEATURE_AVX512PF = 0x800000,
    CPU_FEATURE_AVX512BW = 0x1000000,
    CPU_FEATURE_AVX512DQ = 0x2000000,
    CPU_FEATURE_AVX512VL = 0x4000000,
    CPU_FEATURE_AVX512VBMI = 0x8000000,
    CPU_FEATURE_MPX = 0x10000000,
    CPU_FEATURE_AVX512_4FMAPS = 0x20000000,
    CPU_FEATURE_AVX512_4VNNIW = 0x40000000,
    CPU_FEATURE_FAMILY_B_MODEL_1 = 0x80000000,
    CPU_FEATURE_AVX512IFMA = 1ull << 32,
    CPU_FEATURE_AVX512_OS = 1ull << 33, ///< the operating system saves the AVX-512 state
    CPU_FEATURE_AVX512VPOPCNTDQ = 1ull << 34,
    CPU_FEATURE_AVX512BITALG = 1ull << 35,
    CPU_FEATURE_AVX512FP16 = 1ull << 36,
    /// Not a feature: SelectCpuLevel takes the rest of the mask unchanged.
    CPU_FEATURES_FORCED = 1ull << 63,
};

/// Bits 37 to 62 name no feature.
constexpr CpuFeatureMask kCpuUndefinedFeatureBits = 0x7FFFFFE000000000ull;
/// The AVX-512 feature bits that need the operating system's AVX-512 state (all but IFMA, FP16).
constexpr CpuFeatureMask kCpuAvx512StateBits = 0xC6FF00000ull;

/// A caller's mask holding this value asks GetCpuFeatures for the CPUID leaf and subleaf
/// given in its information array ("getinfoa" in memory order).
constexpr CpuFeatureMask CPU_INFO_QUERY_MAGIC = 0x616F666E69746567ull;

/// The CPUID and XGETBV readings that detection works from.
struct SCpuidReadings {
    uint32_t nMaxBasicLeaf;    // leaf 0 EAX
    uint32_t nMaxExtendedLeaf; // leaf 0x80000000 EAX
    uint32_t aLeaf1[4];        // EAX, EBX, ECX, EDX
    uint32_t aLeaf7[4];        // leaf 7 subleaf 0; meaningful when nMaxBasicLeaf >= 7
    uint32_t aLeafExt1[4];     // leaf 0x80000001; meaningful when nMaxExtendedLeaf >= 0x80000001
    uint64_t nXcr0;            // XCR0; meaningful when leaf 1 reports OSXSAVE
};

/// Reads the running processor.
void ReadCpuid(SCpuidReadings* pReadings);
/// The feature mask of a set of readings.
CpuFeatureMask ComputeCpuFeatures(const SCpuidReadings& readings);
/// The OS-state conditions on a set of readings.
int32_t IsOsAvxEnabledFor(const SCpuidReadings& readings);
int32_t IsOsAvx512EnabledFor(const SCpuidReadings& readings);

/// The level choice of SelectCpuLevel for a given detected mask, without touching any global.
/// Writes the level and the features to enable (the mask ORed with the level's requirements).
ImageStatus ChooseCpuLevel(CpuFeatureMask requested, CpuFeatureMask detected, int32_t* pLevel,
                           CpuFeatureMask* pEnabled);

ImageStatus GetCpuFeatures(CpuFeatureMask* pMask, uint32_t aCpuidInfo[4]);
int32_t DetectCpuFeatures(CpuFeatureMask* pMask);
ImageStatus SelectCpuLevel(CpuFeatureMask requested, int32_t* pLevel);
void SetEnabledCpuFeatures(CpuFeatureMask mask);
void ApplyEnabledCpuFeatures();
void CpuidQuery(uint32_t aOut[4], int32_t nLeaf, int32_t nSubleaf);
int32_t IsCpuidAvailable();
int32_t IsOsAvxEnabled();
int32_t IsOsAvx512Enabled();

/// The feature cache and the enabled set; exposed for tests that feed made-up processors.
extern CpuFeatureMask g_DetectedCpuFeatures;
extern std::atomic<int32_t> g_bCpuFeaturesValid;
extern CpuFeatureMask g_EnabledCpuFeatures;

} // namespace korlan
