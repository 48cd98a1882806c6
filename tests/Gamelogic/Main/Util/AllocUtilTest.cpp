/*
 * Tests an allocator that puts a small header in front of the memory it returns and takes blocks
 * either from the heap side or from the calling thread's scratch stack. The tests read the header
 * back through the returned pointer, try requests that must give null, and follow the scratch
 * stack's fill level through allocation and release. The last test covers typed tables, where
 * NewTable supplies raw memory and ConstructArray then runs the constructors.
 */
#include "Gamelogic/Main/Util/AllocUtil.h"

#include "Engine/Multithread/MTThreadMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace AllocUtilTest_cpp {

namespace {
// Needs a non-null pointer just as the allocator returned it, because the header lies
// kuiHeaderSize bytes before it. Copying the bytes out avoids reading them through a cast pointer.
AllocUtil::Header ReadHeader(const void* p)
{
    AllocUtil::Header header;
    std::memcpy(&header, static_cast<const unsigned char*>(p) - AllocUtil::kuiHeaderSize, sizeof(header));
    return header;
}

struct Counted {
    Counted() : miValue(42) { ++siConstructed; }
    int miValue;
    static int siConstructed;
};
int Counted::siConstructed = 0;
} // namespace

TEST(AllocUtilTest, HeaderRecordsSizeTypeAndTagForEveryType)
{
    const MemAllocType_e types[] = {MEMALLOCTYPE_OBJECT, MEMALLOCTYPE_WORKBUFFER, MEMALLOCTYPE_OBJECT_2,
                                    MEMALLOCTYPE_OBJECT_3};
    for (MemAllocType_e type : types) {
        SCOPED_TRACE(type);
        void* p = AllocUtil::MemAlloc(100, 7, type);
        ASSERT_NE(p, nullptr);
        const AllocUtil::Header header = ReadHeader(p);
        EXPECT_EQ(header.muiSize, 100u);
        EXPECT_EQ(header.muiType, type);
        EXPECT_EQ(header.muiTag, 7u);
        std::memset(p, 0xAB, 100); // the whole requested size is usable
        AllocUtil::MemFree(p, 1);  // the tag is not checked on release
    }
}

TEST(AllocUtilTest, SizeZeroAndUnknownTypeGiveNullAndFreeingNullDoesNothing)
{
    EXPECT_EQ(AllocUtil::MemAlloc(0, 1, MEMALLOCTYPE_OBJECT), nullptr);
    EXPECT_EQ(AllocUtil::MemAlloc(16, 1, static_cast<MemAllocType_e>(4)), nullptr);
    EXPECT_EQ(AllocUtil::NewTable<int>(8, static_cast<MemAllocType_e>(9)), nullptr);
    AllocUtil::MemFree(nullptr, 1);
}

TEST(AllocUtilTest, SizesThatWouldWrapWithTheHeaderGiveNull)
{
    EXPECT_EQ(AllocUtil::MemAlloc(UINT32_MAX, 1, MEMALLOCTYPE_OBJECT), nullptr);
    // The smallest size that wraps with 8 header bytes: 0xFFFFFFF8 + 8 is 2^32, or 0 in 32 bits.
    // In the table below the product wraps by itself, as 0x20000000 * 8 is also 2^32.
    EXPECT_EQ(AllocUtil::MemAlloc(UINT32_MAX - 7, 1, MEMALLOCTYPE_WORKBUFFER), nullptr);
    EXPECT_EQ(AllocUtil::NewTable<uint64_t>(0x20000000u, MEMALLOCTYPE_OBJECT), nullptr);
}

// Work-buffer blocks come from the thread's scratch stack and go back to it
// in reverse order; object blocks in between neither touch it nor take from
// it.
TEST(AllocUtilTest, WorkBufferBlocksAreReleasedToTheThreadsScratchStack)
{
    MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
    // A thread without scratch memory gets 4096 bytes for this test, released at the end; an
    // existing buffer is left in place, so usage is compared with a starting value.
    const bool ownScratch = scratch.GetSize() == 0;
    if (ownScratch)
        scratch.Init(4096);
    const unsigned int usedBefore = scratch.GetUsed();

    void* first = AllocUtil::MemAlloc(24, 1, MEMALLOCTYPE_WORKBUFFER);
    void* object = AllocUtil::MemAlloc(24, 1, MEMALLOCTYPE_OBJECT);
    void* second = AllocUtil::MemAlloc(40, 1, MEMALLOCTYPE_WORKBUFFER);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(second, nullptr);
    // 24 + 8 header bytes take 32 bytes of the stack, 40 + 8 take 48.
    EXPECT_EQ(static_cast<unsigned char*>(second) - static_cast<unsigned char*>(first), 32);
    EXPECT_EQ(scratch.GetUsed(), usedBefore + 80);

    // The second block must go first, as the stack shrinks from its top: 80 bytes fall to 32, then
    // to the starting level.
    AllocUtil::MemFree(second, 1);
    EXPECT_EQ(scratch.GetUsed(), usedBefore + 32);
    AllocUtil::MemFree(object, 1);
    EXPECT_EQ(scratch.GetUsed(), usedBefore + 32);
    AllocUtil::MemFree(first, 1);
    EXPECT_EQ(scratch.GetUsed(), usedBefore);

    void* again = AllocUtil::MemAlloc(8, 1, MEMALLOCTYPE_WORKBUFFER);
    EXPECT_EQ(again, first);
    AllocUtil::MemFree(again, 1);
    if (ownScratch)
        scratch.Release();
}

TEST(AllocUtilTest, ConstructArrayRunsEachElementsDefaultConstructor)
{
    Counted::siConstructed = 0;
    Counted* table = AllocUtil::ConstructArray(AllocUtil::NewTable<Counted>(5, MEMALLOCTYPE_OBJECT), 5);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Counted::siConstructed, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table[i].miValue, 42);
    EXPECT_EQ(ReadHeader(table).muiSize, 5 * sizeof(Counted));
    // NewTable was given no tag, so this is the one it sets itself.
    EXPECT_EQ(ReadHeader(table).muiTag, 1u);
    AllocUtil::MemFree(table, 1);

    // Null passes straight through, so a failed NewTable can be nested in this call as above.
    EXPECT_EQ(AllocUtil::ConstructArray<Counted>(nullptr, 3), nullptr);
}

} // namespace AllocUtilTest_cpp
