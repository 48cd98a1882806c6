// Pools, hash tables and arrays over a real memory manager: where pages come
// from, and what happens when the heap has no room.
#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Containers/BUMTHash.h"
#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Memory/MMAutoPushHeap.h"
#include "Engine/Memory/MemoryTestFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace BUContainersMemoryTest_cpp {

namespace {

struct Item {
    uint64_t words[2];
};

class BUContainersMemoryTest : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        gpMemoryMgr = mpMgr;
    }

    void TearDown() override
    {
        gpMemoryMgr = nullptr;
        MemoryTest::TearDown();
    }
};

// Pages are bigger than a small-heap block, so they come from heap 0 itself.
constexpr BUPoolPageSizes kSizes{"Item", 16, 64, 64};

TEST_F(BUContainersMemoryTest, PoolPagesComeFromHeap0WhateverHeapIsPushed)
{
    MMAutoPushHeap device(MEMHEAP_DEVICE);
    BUPool<Item, 16> pool;
    pool.StaticInit(kSizes);
    void* first = pool.Alloc();
    EXPECT_EQ(HeapOf(first), MEMHEAP_MAIN);
    void* grown = nullptr;
    for (int i = 0; i < 64; ++i)
        grown = pool.Alloc();
    EXPECT_EQ(pool.GetCapacity(), 128u);
    EXPECT_EQ(HeapOf(grown), MEMHEAP_MAIN);
    EXPECT_EQ(mRecord.GetCurrentHeap(), MEMHEAP_DEVICE);
}

TEST_F(BUContainersMemoryTest, CallerHeapPoolTakesPagesFromThePushedHeap)
{
    MMAutoPushHeap device(MEMHEAP_DEVICE);
    BUPool<Item, 16, false> pool;
    pool.StaticInit(kSizes);
    EXPECT_EQ(HeapOf(pool.Alloc()), MEMHEAP_DEVICE);
}

// A page the heap cannot hold gives null and leaves the pool as it was.
TEST_F(BUContainersMemoryTest, PoolGivesNullWhenNoPageCanBeHad)
{
    BUPool<Item, 16> pool;
    pool.StaticInit(BUPoolPageSizes{"Item", 16, 1, 1000000});
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetCapacity(), 1u);
    EXPECT_EQ(pool.GetLive(), 1u);
}

// A full pool that may not grow takes no memory on each failed attempt.
TEST_F(BUContainersMemoryTest, ZeroGrowthPoolTakesNoMemoryWhenFull)
{
    BUPool<Item, 16> pool;
    pool.StaticInit(BUPoolPageSizes{"Item", 16, 64, 0});
    for (int i = 0; i < 64; ++i)
        ASSERT_NE(pool.Alloc(), nullptr);
    const uint32_t used = Heap(MEMHEAP_MAIN)->GetUsed() + Heap(MEMHEAP_SMALL)->GetUsed();
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(pool.Alloc(), nullptr);
    EXPECT_EQ(Heap(MEMHEAP_MAIN)->GetUsed() + Heap(MEMHEAP_SMALL)->GetUsed(), used);
}

// Pools can outlive the heaps their pages came from (static pools across
// tests that rebuild the memory manager): once the pages are abandoned the
// pool never touches them again and starts over.
TEST_F(BUContainersMemoryTest, AbandonedPagesAreForgotten)
{
    BUPool<Item, 16> pool;
    pool.StaticInit(kSizes);
    void* old = pool.Alloc();
    const uint32_t used = Heap(MEMHEAP_MAIN)->GetUsed();
    BUPoolAbandonPages();

    pool.Free(old);
    EXPECT_EQ(Heap(MEMHEAP_MAIN)->GetUsed(), used);
    pool.StaticInit(kSizes);
    EXPECT_EQ(pool.GetCapacity(), 64u);
    EXPECT_EQ(pool.GetLive(), 0u);
    EXPECT_NE(pool.Alloc(), old);
    EXPECT_EQ(pool.GetLive(), 1u);
}

// No bucket array: the table holds nothing and refuses to store.
TEST_F(BUContainersMemoryTest, HashTableWithoutBucketsAnswersAbsent)
{
    BUMTHash<unsigned int, uint32_t, 8> table(0x10000000u);
    EXPECT_EQ(table.GetBucketCount(), 0u);
    EXPECT_FALSE(table.Set(1, 2));
    uint32_t value = 0;
    EXPECT_FALSE(table.Find(1, value));
    EXPECT_EQ(table.Remove(1), 0xFFFFFFFFu);
    EXPECT_EQ(table.GetCount(), 0);
}

TEST_F(BUContainersMemoryTest, ArrayKeepsItsStorageWhenGrowingFails)
{
    BUArray<uint32_t> array(4, 0x100000, false);
    array.SetCount(3);
    array[0] = 7;
    int* before = reinterpret_cast<int*>(array.GetItems());
    array.SetCount(5);
    EXPECT_EQ(array.GetCapacity(), 4u);
    EXPECT_EQ(array.GetCount(), 3u);
    EXPECT_EQ(reinterpret_cast<int*>(array.GetItems()), before);
    EXPECT_EQ(array[0], 7u);
}

TEST_F(BUContainersMemoryTest, ArrayWithoutInitialStorageIsEmpty)
{
    BUArray<uint32_t> array(0x10000000u, 8, false);
    EXPECT_EQ(array.GetCapacity(), 0u);
    array.SetCount(1);
    EXPECT_EQ(array.GetCount(), 0u);
}

} // namespace

} // namespace BUContainersMemoryTest_cpp
