/*
 * Answers single processor questions from CPUID. Each feature test queries one leaf. The core
 * count, the description record and the cache-descriptor look-up read their leaves first and pass
 * the readings to the ...For and Compute... functions, which hold all the decisions and touch no
 * processor state. GetCpuInfoRecord is ReadCpuInfo followed by ComputeCpuInfo.
 */
#include "primitives/cpu_utils.h"

#include "primitives/cpu_features.h"

namespace korlan {

namespace {

constexpr uint32_t kLeafExtMax = 0x80000000u;
constexpr uint32_t kLeafExt1 = 0x80000001u;

inline int32_t Bit(uint32_t nValue, int nBit) { return int32_t((nValue >> nBit) & 1u); }

// Always subleaf 0; reg indexes the EAX, EBX, ECX, EDX order that CpuidQuery fills.
int32_t QueryBit(uint32_t nLeaf, CpuidRegister reg, int nBit) {
    uint32_t a[4];
    CpuidQuery(a, int32_t(nLeaf), 0);
    return Bit(a[reg], nBit);
}

} // namespace

int32_t CpuHasTsc() { return QueryBit(1, CPUID_EDX, 4); }
int32_t CpuHasMmx() { return QueryBit(1, CPUID_EDX, 23); }
int32_t CpuHasSse() { return QueryBit(1, CPUID_EDX, 25); }
int32_t CpuHasSse2() { return QueryBit(1, CPUID_EDX, 26); }
int32_t CpuHasSse3() { return QueryBit(1, CPUID_ECX, 0); }
int32_t CpuHasLongMode() { return QueryBit(kLeafExt1, CPUID_EDX, 29); }
int32_t CpuHasSsse3() { return QueryBit(1, CPUID_ECX, 9); }
int32_t CpuHasSse41() { return QueryBit(1, CPUID_ECX, 19); }
int32_t CpuHasSse42() { return QueryBit(1, CPUID_ECX, 20); }
int32_t CpuHasMovbe() { return QueryBit(1, CPUID_ECX, 22); }

int32_t HasHyperThreadingFor(const uint32_t aLeaf1[4]) {
    const uint32_t nLogicalPerPackage = (aLeaf1[CPUID_EBX] >> 16) & 0xFF;
    // Needs both EDX bit 28 and more than one logical processor in EBX bits 16-23; a count of 1
    // gives 0 even with the bit set.
    return Bit(aLeaf1[CPUID_EDX], 28) && nLogicalPerPackage > 1 ? 1 : 0;
}

int32_t CpuHasHyperThreading() {
    uint32_t a[4];
    CpuidQuery(a, 1, 0);
    return HasHyperThreadingFor(a);
}

int32_t CpuCoreCountFor(uint32_t nMaxBasicLeaf, uint32_t nLeaf4Eax) {
    // The signed compare makes a maximum leaf with its top bit set count as below 4, giving 1.
    if (int32_t(nMaxBasicLeaf) < 4) return 1;
    // EAX bits 26-31 hold the count minus one: 0x1C000000 >> 26 is 7, so 8 cores.
    return int32_t(nLeaf4Eax >> 26) + 1;
}

int32_t GetCpuCoreCount() {
    uint32_t a[4];
    CpuidQuery(a, 0, 0);
    const uint32_t nMaxBasicLeaf = a[CPUID_EAX];
    if (int32_t(nMaxBasicLeaf) < 4) return CpuCoreCountFor(nMaxBasicLeaf, 0);
    CpuidQuery(a, 4, 0);
    return CpuCoreCountFor(nMaxBasicLeaf, a[CPUID_EAX]);
}

void ReadCpuInfo(SCpuInfoReadings* p) {
    *p = SCpuInfoReadings{};
    uint32_t a[4];
    CpuidQuery(p->aLeaf1, 1, 0);
    CpuidQuery(a, int32_t(kLeafExtMax), 0);
    p->nMaxExtendedLeaf = a[CPUID_EAX];
    if (p->nMaxExtendedLeaf >= kLeafExt1) CpuidQuery(p->aLeafExt1, int32_t(kLeafExt1), 0);
    CpuidQuery(a, 0, 0);
    p->nMaxBasicLeaf = a[CPUID_EAX];
    // Leaf 4 is queried only when it exists; otherwise aLeaf4 stays zero from the reset above.
    if (int32_t(p->nMaxBasicLeaf) >= 4) CpuidQuery(p->aLeaf4, 4, 0);
    CpuidQuery(p->aLeaf2, 2, 0);
}

void ComputeCpuInfo(const SCpuInfoReadings& r, SCpuInfo* p) {
    const uint32_t nEax = r.aLeaf1[CPUID_EAX], nEcx = r.aLeaf1[CPUID_ECX], nEdx = r.aLeaf1[CPUID_EDX];
    p->nFamily = int32_t((nEax >> 8) & 0xF);
    p->nStepping = int32_t(nEax & 0xF);
    p->nModel = int32_t((nEax >> 4) & 0xF);
    p->nType = int32_t((nEax >> 12) & 0x3);
    p->nFeatureFlags = nEdx;
    p->nCacheInfoEax = r.aLeaf2[CPUID_EAX];
    p->nCacheInfoEdx = r.aLeaf2[CPUID_EDX];
    p->bMmx = Bit(nEdx, 23);
    p->bSse = Bit(nEdx, 25);
    p->bSse2 = Bit(nEdx, 26);
    p->bHyperThreading = HasHyperThreadingFor(r.aLeaf1);
    p->bSse3 = Bit(nEcx, 0);
    // The extended leaf is used only when it is reported; otherwise long mode reads 0.
    p->bLongMode = r.nMaxExtendedLeaf >= kLeafExt1 ? Bit(r.aLeafExt1[CPUID_EDX], 29) : 0;
    p->bSsse3 = Bit(nEcx, 9);
    p->nCores = CpuCoreCountFor(r.nMaxBasicLeaf, r.aLeaf4[CPUID_EAX]);
    p->bSse41 = Bit(nEcx, 19);
    p->bSse42 = Bit(nEcx, 20);
    p->nExtFamily = int32_t((nEax >> 20) & 0xFF);
    p->nExtModel = int32_t((nEax >> 16) & 0xF);
    p->bMovbe = Bit(nEcx, 22);
    p->bAvx = Bit(nEcx, 28);
    p->bOsxsave = Bit(nEcx, 27);
}

void GetCpuInfoRecord(SCpuInfo* pInfo) {
    if (!pInfo) return;
    SCpuInfoReadings r;
    ReadCpuInfo(&r);
    ComputeCpuInfo(r, pInfo);
}

int32_t LookupCacheDescriptorFor(const uint32_t aLeaf2[4], const SCacheDescriptorEntry* pTable) {
    if (!pTable) return -1;
    // The low byte says how often the leaf must be queried; only a single query is handled.
    if ((aLeaf2[CPUID_EAX] & 0xFF) != 1) return -1;
    // Three bytes of EAX past its count byte plus four from each other register make at most 15.
    uint8_t abDescriptors[15];
    int nCount = 0;
    for (int nReg = CPUID_EAX; nReg <= CPUID_EDX; ++nReg) {
        // Bit 31 set means the register holds no valid descriptors.
        const uint32_t nValue = (aLeaf2[nReg] >> 31) ? 0 : aLeaf2[nReg];
        if (nValue == 0) continue;
        for (int nByte = nReg == CPUID_EAX ? 1 : 0; nByte < 4; ++nByte)
            abDescriptors[nCount++] = uint8_t(nValue >> (8 * nByte));
    }
    if (nCount == 0) return -1;
    // Table order decides: the first entry matching any collected byte wins, whatever that byte's
    // position.
    for (const SCacheDescriptorEntry* p = pTable; p->nDescriptor != 0; ++p)
        for (int i = 0; i < nCount; ++i)
            if (uint8_t(p->nDescriptor) == abDescriptors[i]) return int32_t(p->nValue);
    return -1;
}

int32_t LookupCacheDescriptor(const SCacheDescriptorEntry* pTable) {
    uint32_t a[4];
    CpuidQuery(a, 2, 0);
    return LookupCacheDescriptorFor(a, pTable);
}

} // namespace korlan
