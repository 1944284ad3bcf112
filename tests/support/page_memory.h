// Whole pages whose access the guarded buffers set: the only place where the test harness
// calls the system's page mapping (VirtualAlloc and VirtualProtect on Windows, mmap and
// mprotect elsewhere).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace korlan {
namespace testing_support {

/// A run of nPages pages, all inaccessible until parts of it are opened.
class CPageRun {
public:
#ifdef _WIN32
    explicit CPageRun(size_t nPages) : m_nBytes(nPages * PageSize()) {
        void* p = VirtualAlloc(nullptr, m_nBytes, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
        if (p == nullptr) throw std::runtime_error("VirtualAlloc failed");
        m_pBase = static_cast<uint8_t*>(p);
    }
    ~CPageRun() { VirtualFree(m_pBase, 0, MEM_RELEASE); }

    static size_t PageSize() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
    }
#else
    explicit CPageRun(size_t nPages) : m_nBytes(nPages * PageSize()) {
        void* p = mmap(nullptr, m_nBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
        m_pBase = static_cast<uint8_t*>(p);
    }
    ~CPageRun() { munmap(m_pBase, m_nBytes); }

    static size_t PageSize() { return size_t(sysconf(_SC_PAGESIZE)); }
#endif
    CPageRun(const CPageRun&) = delete;
    CPageRun& operator=(const CPageRun&) = delete;

    /// The start of page nPage.
    uint8_t* Page(size_t nPage) const { return m_pBase + nPage * PageSize(); }

    /// Makes nPages pages from page nFirst readable and writable.
    void Open(size_t nFirst, size_t nPages) {
        if (nPages == 0) return;
#ifdef _WIN32
        DWORD nOld = 0;
        if (!VirtualProtect(Page(nFirst), nPages * PageSize(), PAGE_READWRITE, &nOld))
            throw std::runtime_error("VirtualProtect failed");
#else
        if (mprotect(Page(nFirst), nPages * PageSize(), PROT_READ | PROT_WRITE) != 0)
            throw std::runtime_error("mprotect failed");
#endif
    }

private:
    size_t m_nBytes;
    uint8_t* m_pBase = nullptr;
};

/// Pages that nBytes take.
inline size_t PagesFor(size_t nBytes) { return (nBytes + CPageRun::PageSize() - 1) / CPageRun::PageSize(); }

} // namespace testing_support
} // namespace korlan
