// Time-stamp counter reads. Each is one asm statement, so the compiler cannot move the
// counter read across the serialising CPUID.
#include <atomic>

#include "primitives/cpu_features.h"
#include "primitives/cpu_utils.h"

namespace korlan {

namespace {

inline uint64_t Combine(uint32_t nHigh, uint32_t nLow) { return (uint64_t(nHigh) << 32) | nLow; }

// Some x86-64 processors lack RDTSCP, where it would fault; they read with RDTSC instead.
// Detected once; concurrent first callers compute the same answer, so no lock is needed.
bool HasRdtscp() {
    static std::atomic<int32_t> s_nHasRdtscp{-1};
    int32_t n = s_nHasRdtscp.load(std::memory_order_relaxed);
    if (n < 0) {
        uint32_t a[4];
        CpuidQuery(a, int32_t(0x80000000u), 0);
        const uint32_t nMaxExtendedLeaf = a[CPUID_EAX];
        a[CPUID_EDX] = 0;
        if (nMaxExtendedLeaf >= 0x80000001u) CpuidQuery(a, int32_t(0x80000001u), 0);
        n = HasRdtscpFor(nMaxExtendedLeaf, a[CPUID_EDX]);
        s_nHasRdtscp.store(n, std::memory_order_relaxed);
    }
    return n != 0;
}

} // namespace

int32_t HasRdtscpFor(uint32_t nMaxExtendedLeaf, uint32_t nLeafExt1Edx) {
    return nMaxExtendedLeaf >= 0x80000001u ? int32_t((nLeafExt1Edx >> 27) & 1u) : 0;
}

uint64_t ReadTsc() {
    uint32_t nLow, nHigh;
    __asm__ volatile("rdtsc" : "=a"(nLow), "=d"(nHigh));
    return Combine(nHigh, nLow);
}

uint64_t ReadTscAfterCpuid() {
    uint32_t nLow, nHigh;
    __asm__ volatile("xorl %%eax, %%eax\n\tcpuid\n\trdtsc" : "=a"(nLow), "=d"(nHigh) : : "rbx", "rcx", "memory");
    return Combine(nHigh, nLow);
}

uint64_t ReadTscBeforeCpuid() {
    uint32_t nLow, nHigh;
    __asm__ volatile("rdtsc\n\tmovl %%eax, %%esi\n\tmovl %%edx, %%edi\n\txorl %%eax, %%eax\n\tcpuid"
                     : "=S"(nLow), "=D"(nHigh)
                     :
                     : "rax", "rbx", "rcx", "rdx", "memory");
    return Combine(nHigh, nLow);
}

uint64_t ReadTscpAfterCpuid() {
    if (!HasRdtscp()) return ReadTscAfterCpuid();
    uint32_t nLow, nHigh;
    __asm__ volatile("xorl %%eax, %%eax\n\tcpuid\n\trdtscp" : "=a"(nLow), "=d"(nHigh) : : "rbx", "rcx", "memory");
    return Combine(nHigh, nLow);
}

uint64_t ReadTscpBeforeCpuid() {
    if (!HasRdtscp()) return ReadTscBeforeCpuid();
    uint32_t nLow, nHigh;
    __asm__ volatile("rdtscp\n\tmovl %%eax, %%esi\n\tmovl %%edx, %%edi\n\txorl %%eax, %%eax\n\tcpuid"
                     : "=S"(nLow), "=D"(nHigh)
                     :
                     : "rax", "rbx", "rcx", "rdx", "memory");
    return Combine(nHigh, nLow);
}

} // namespace korlan
