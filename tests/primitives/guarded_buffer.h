// A buffer whose last byte sits right before an inaccessible page, so any read past the end
// faults. The page before the buffer is inaccessible as well.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace korlan {
namespace testing_support {

class SGuardedBuffer {
public:
    explicit SGuardedBuffer(size_t nSize) : m_nSize(nSize) {
        m_nPage = size_t(sysconf(_SC_PAGESIZE));
        const size_t nDataPages = (nSize + m_nPage - 1) / m_nPage;
        m_nMapped = (nDataPages + 2) * m_nPage;
        void* p = mmap(nullptr, m_nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
        m_pMap = static_cast<uint8_t*>(p);
        uint8_t* pTrailingGuard = m_pMap + (nDataPages + 1) * m_nPage;
        if (mprotect(m_pMap, m_nPage, PROT_NONE) != 0 || mprotect(pTrailingGuard, m_nPage, PROT_NONE) != 0)
            throw std::runtime_error("mprotect failed");
        m_pData = pTrailingGuard - nSize;
    }
    ~SGuardedBuffer() { munmap(m_pMap, m_nMapped); }
    SGuardedBuffer(const SGuardedBuffer&) = delete;
    SGuardedBuffer& operator=(const SGuardedBuffer&) = delete;

    uint8_t* Data() { return m_pData; }
    size_t Size() const { return m_nSize; }

private:
    size_t m_nSize;
    size_t m_nPage = 0;
    size_t m_nMapped = 0;
    uint8_t* m_pMap = nullptr;
    uint8_t* m_pData = nullptr;
};

/// Offsets, from the first row's start, of the lowest and one past the highest byte that a
/// region of nHeight rows of nRowBytes at a signed nStep covers.
struct SRegionSpan {
    int64_t nLow;
    int64_t nHigh;
};

inline SRegionSpan SpanOfRegion(int64_t nStep, int32_t nRowBytes, int32_t nHeight) {
    const int64_t nLastRow = int64_t(nHeight - 1) * nStep;
    return {nLastRow < 0 ? nLastRow : 0, (nLastRow > 0 ? nLastRow : 0) + nRowBytes};
}

/// A region of nHeight rows whose highest byte is the last byte before the trailing guard
/// page; First() is the first row's start (which lies above the others for a negative step).
class SGuardedRegion {
public:
    SGuardedRegion(int64_t nStep, int32_t nRowBytes, int32_t nHeight)
        : m_span(SpanOfRegion(nStep, nRowBytes, nHeight)), m_buffer(size_t(m_span.nHigh - m_span.nLow)) {}

    uint8_t* Lowest() { return m_buffer.Data(); }
    size_t Size() const { return m_buffer.Size(); }
    uint8_t* First() { return m_buffer.Data() - m_span.nLow; }

private:
    SRegionSpan m_span;
    SGuardedBuffer m_buffer;
};

} // namespace testing_support
} // namespace korlan
