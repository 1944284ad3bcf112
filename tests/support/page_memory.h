// Whole pages whose access the guarded buffers set: the only place where the test harness
// calls the system's page mapping (mmap and mprotect here).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace korlan {
namespace testing_support {

/// A run of nPages pages, all inaccessible until parts of it are opened.
class CPageRun {
public:
    explicit CPageRun(size_t nPages) : m_nBytes(nPages * PageSize()) {
        void* p = mmap(nullptr, m_nBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
        m_pBase = static_cast<uint8_t*>(p);
    }
    ~CPageRun() { munmap(m_pBase, m_nBytes); }
    CPageRun(const CPageRun&) = delete;
    CPageRun& operator=(const CPageRun&) = delete;

    static size_t PageSize() { return size_t(sysconf(_SC_PAGESIZE)); }

    /// The start of page nPage.
    uint8_t* Page(size_t nPage) const { return m_pBase + nPage * PageSize(); }

    /// Makes nPages pages from page nFirst readable and writable.
    void Open(size_t nFirst, size_t nPages) {
        if (nPages != 0 && mprotect(Page(nFirst), nPages * PageSize(), PROT_READ | PROT_WRITE) != 0)
            throw std::runtime_error("mprotect failed");
    }

private:
    size_t m_nBytes;
    uint8_t* m_pBase = nullptr;
};

/// Pages that nBytes take.
inline size_t PagesFor(size_t nBytes) { return (nBytes + CPageRun::PageSize() - 1) / CPageRun::PageSize(); }

} // namespace testing_support
} // namespace korlan
