#include <gtest/gtest.h>
#include <malloc.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "primitives/aligned_alloc.h"
#include "primitives/aligned_alloc_internal.h"

namespace korlan {
namespace {

void* SavedAllocation(void* pAligned) {
    void* pBlock;
    std::memcpy(&pBlock, static_cast<char*>(pAligned) - sizeof(void*), sizeof(void*));
    return pBlock;
}

// Bytes the heap block at pBlock holds (at least what was asked for).
size_t BlockSize(void* pBlock) {
#ifdef _WIN32
    return _msize(pBlock);
#else
    return malloc_usable_size(pBlock);
#endif
}

TEST(AlignedAlloc, RefusesSizesOutOfRange) {
    // 2147483576 + 72 would pass 2147483647; a sanitizer build would abort on a huge malloc.
    for (int32_t nSize : {0, -1, INT32_MIN, 2147483576, INT32_MAX}) {
        EXPECT_EQ(AllocAligned(nSize), nullptr) << nSize;
    }
}

// Blocks from any level's slot start on 64 bytes, hold the whole request within one
// allocation of size + 72 bytes, and go back through any level's slot.
TEST(AlignedAlloc, BlocksAreAlignedAndHoldTheRequest) {
    for (int32_t nSize : {1, 7, 63, 64, 65, 1000, 1 << 20}) {
        for (int32_t nLevel = 0; nLevel < kCpuLevelCount; ++nLevel) {
            SCOPED_TRACE(testing::Message() << "size " << nSize << " level " << nLevel);
            void* p = g_apfnAllocAligned[nLevel + 1](nSize);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
            char* pBlock = static_cast<char*>(SavedAllocation(p));
            const ptrdiff_t nSlack = static_cast<char*>(p) - pBlock;
            EXPECT_GE(nSlack, 8);
            EXPECT_LE(nSlack, 71);
            // glibc rounds small requests up only from 73 bytes on, ASan and Windows' heap not
            // at all, so a block of one byte shows whether 73 bytes were asked for.
            EXPECT_GE(BlockSize(pBlock), size_t(nSize) + kAlignedAllocOverhead);
            std::memset(p, 0xA5, size_t(nSize));
            g_apfnFreeAligned[kCpuLevelCount - nLevel](p);
        }
    }
    FreeAligned(nullptr); // reading the saved pointer of null would fault
}

TEST(AlignedAlloc, LargestSizeAsksForTheWholeRange) {
    void* p = AllocAligned(2147483575);
    if (!p) {
        void* pPlain = std::malloc(size_t(INT32_MAX));
        const bool bHeapHadRoom = pPlain != nullptr;
        std::free(pPlain);
        ASSERT_FALSE(bHeapHadRoom) << "the heap has 2147483647 bytes, yet AllocAligned refused";
        GTEST_SKIP() << "the heap cannot supply 2147483647 bytes here";
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    EXPECT_GE(BlockSize(SavedAllocation(p)), size_t(INT32_MAX));
    static_cast<volatile char*>(p)[2147483574] = 1;
    FreeAligned(p);
}

} // namespace
} // namespace korlan
