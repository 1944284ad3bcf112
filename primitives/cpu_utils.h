// Small processor routines beside the feature detection: single feature tests, the core
// count, a processor description, time-stamp reads and cache-descriptor look-up. Nothing in
// the library calls them. Every decision is also offered on a plain record of CPUID
// readings, so that tests can feed made-up processors; the routines themselves read the
// running processor and hand the readings to that logic.
#pragma once

#include <cstdint>

namespace korlan {

/// A processor description; 23 fields of 32 bits in a fixed order.
struct SCpuInfo {
    int32_t nFamily;        ///< leaf 1 EAX bits 8-11
    int32_t nStepping;      ///< leaf 1 EAX bits 0-3
    int32_t nModel;         ///< leaf 1 EAX bits 4-7
    int32_t nType;          ///< leaf 1 EAX bits 12-13
    uint32_t nFeatureFlags; ///< leaf 1 EDX
    uint32_t nCacheInfoEax; ///< leaf 2 EAX
    uint32_t nCacheInfoEdx; ///< leaf 2 EDX
    int32_t bMmx;
    int32_t nReserved; ///< never written by GetCpuInfoRecord
    int32_t bSse;
    int32_t bSse2;
    int32_t bHyperThreading;
    int32_t bSse3;
    int32_t bLongMode;
    int32_t bSsse3;
    int32_t nCores;
    int32_t bSse41;
    int32_t bSse42;
    int32_t nExtFamily; ///< leaf 1 EAX bits 20-27
    int32_t nExtModel;  ///< leaf 1 EAX bits 16-19
    int32_t bMovbe;
    int32_t bAvx;
    int32_t bOsxsave;
};
static_assert(sizeof(SCpuInfo) == 23 * 4, "SCpuInfo is 23 words");

/// One entry of a caller's cache-descriptor table; only the low byte of nDescriptor is
/// compared, and an entry whose nDescriptor is 0 ends the table.
struct SCacheDescriptorEntry {
    uint32_t nDescriptor;
    uint32_t nValue;
};

/// The CPUID readings that GetCpuInfoRecord works from.
struct SCpuInfoReadings {
    uint32_t nMaxBasicLeaf;    // leaf 0 EAX
    uint32_t nMaxExtendedLeaf; // leaf 0x80000000 EAX
    uint32_t aLeaf1[4];        // EAX, EBX, ECX, EDX
    uint32_t aLeafExt1[4];     // leaf 0x80000001; meaningful when nMaxExtendedLeaf allows it
    uint32_t aLeaf4[4];        // leaf 4 subleaf 0; meaningful when nMaxBasicLeaf >= 4
    uint32_t aLeaf2[4];
};

enum CpuidRegister : int { CPUID_EAX = 0, CPUID_EBX = 1, CPUID_ECX = 2, CPUID_EDX = 3 };

// Single feature tests: 1 or 0 from one CPUID query each.
int32_t CpuHasTsc();
int32_t CpuHasMmx();
int32_t CpuHasSse();
int32_t CpuHasSse2();
int32_t CpuHasHyperThreading();
int32_t CpuHasSse3();
int32_t CpuHasLongMode();
int32_t CpuHasSsse3();
int32_t CpuHasSse41();
int32_t CpuHasSse42();
int32_t CpuHasMovbe();

int32_t GetCpuCoreCount();
void GetCpuInfoRecord(SCpuInfo* pInfo);
/// The nValue of the first table entry matching a leaf-2 descriptor byte, or -1.
int32_t LookupCacheDescriptor(const SCacheDescriptorEntry* pTable);

// Time-stamp counter reads; the ...Cpuid forms serialise with CPUID leaf 0 before or after.
uint64_t ReadTsc();
uint64_t ReadTscAfterCpuid();
uint64_t ReadTscBeforeCpuid();
uint64_t ReadTscpAfterCpuid();
uint64_t ReadTscpBeforeCpuid();

// The decisions above on made-up readings.
int32_t HasHyperThreadingFor(const uint32_t aLeaf1[4]);
int32_t CpuCoreCountFor(uint32_t nMaxBasicLeaf, uint32_t nLeaf4Eax);
void ComputeCpuInfo(const SCpuInfoReadings& readings, SCpuInfo* pInfo);
void ReadCpuInfo(SCpuInfoReadings* pReadings);
int32_t LookupCacheDescriptorFor(const uint32_t aLeaf2[4], const SCacheDescriptorEntry* pTable);
/// Whether RDTSCP exists (leaf 0x80000001 EDX bit 27); the TSCP reads fall back to RDTSC.
int32_t HasRdtscpFor(uint32_t nMaxExtendedLeaf, uint32_t nLeafExt1Edx);

} // namespace korlan
