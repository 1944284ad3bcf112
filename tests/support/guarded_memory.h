// Memory that faults on any access outside what a call may touch: each buffer ends right
// before an inaccessible page, so reading one byte too far stops the test at that byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/page_memory.h"

namespace korlan {
namespace testing_support {

/// nSize bytes whose last byte sits right before an inaccessible page. The page before the
/// buffer's first page is inaccessible as well.
class CGuardedBuffer {
public:
    explicit CGuardedBuffer(size_t nSize) : m_nSize(nSize), m_pages(PagesFor(nSize) + 2) {
        const size_t nDataPages = PagesFor(nSize);
        m_pages.Open(1, nDataPages);
        m_pData = m_pages.Page(nDataPages + 1) - nSize;
    }

    uint8_t* Data() const { return m_pData; }
    size_t Size() const { return m_nSize; }

private:
    size_t m_nSize;
    CPageRun m_pages;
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
class CGuardedRegion {
public:
    CGuardedRegion(int64_t nStep, int32_t nRowBytes, int32_t nHeight)
        : m_span(SpanOfRegion(nStep, nRowBytes, nHeight)), m_buffer(size_t(m_span.nHigh - m_span.nLow)) {}

    uint8_t* Lowest() { return m_buffer.Data(); }
    size_t Size() const { return m_buffer.Size(); }
    uint8_t* First() { return m_buffer.Data() - m_span.nLow; }

private:
    SRegionSpan m_span;
    CGuardedBuffer m_buffer;
};

/// nHeight rows of nRowBytes, each in pages of its own with an inaccessible page between
/// rows: every row either ends right before that page (bFlushEnd) or begins right after
/// one, so a byte read past either end of a row faults. Rows go up in memory when bBottomUp.
class CGuardedRows {
public:
    CGuardedRows(int32_t nRowBytes, int32_t nHeight, bool bFlushEnd, bool bBottomUp)
        : m_nRowPages(PagesFor(size_t(nRowBytes))), m_pages((m_nRowPages + 1) * size_t(nHeight) + 1) {
        // Slot i: [guard page][row pages] when rows start flush, [row pages][guard] when they end flush.
        const size_t nSlotPages = m_nRowPages + 1;
        auto firstRowPage = [&](int32_t i) { return nSlotPages * size_t(i) + (bFlushEnd ? 0 : 1); };
        for (int32_t i = 0; i < nHeight; ++i) m_pages.Open(firstRowPage(i), m_nRowPages);
        const size_t nOriginPage = firstRowPage(bBottomUp ? nHeight - 1 : 0);
        m_pOrigin = bFlushEnd ? m_pages.Page(nOriginPage + m_nRowPages) - nRowBytes : m_pages.Page(nOriginPage);
        m_nStep = int32_t(nSlotPages * CPageRun::PageSize()) * (bBottomUp ? -1 : 1);
    }

    uint8_t* Row(int32_t y) const { return m_pOrigin + intptr_t(y) * m_nStep; }
    const uint8_t* Origin() const { return m_pOrigin; }
    int32_t Step() const { return m_nStep; }

private:
    size_t m_nRowPages;
    CPageRun m_pages;
    uint8_t* m_pOrigin = nullptr;
    int32_t m_nStep = 0;
};

} // namespace testing_support
} // namespace korlan
