// Fixed-block pools: chunks, growth, release and the slot layout.
#include "SoundEngine/SeAudiolib/3DS/BURuntimePool.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "SndMemoryTestFixture.h"

namespace BURuntimePoolTest_cpp {

namespace {

using BURuntimePoolTest = SndMemoryTest;

TEST_F(BURuntimePoolTest, PoolSmallerThanABlockGetsItsFirstChunkOfOneBlockOnFirstGet)
{
    BURuntimePool* pool = BURuntimePool::Create(100, 128, 16, MEMHEAP_CURRENT);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetChunkCount(), 0u);
    EXPECT_EQ(pool->GetCapacity(), 0u);
    void* block = pool->Get();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pool->GetChunkCount(), 1u);
    EXPECT_EQ(pool->GetCapacity(), 1u);
    pool->Free(block);
    EXPECT_EQ(pool->GetChunkCount(), 1u);
    BURuntimePool::Destroy(pool);
}

// First chunk of 2 blocks, added chunks of 2 / 2 + 1 = 2.
class BURuntimePoolChunksTest : public SndMemoryTest {
protected:
    static constexpr uint32_t kBlockSize = 48;

    void SetUp() override
    {
        SndMemoryTest::SetUp();
        mpPool = BURuntimePool::Create(2 * kBlockSize, kBlockSize, 16, MEMHEAP_CURRENT);
        ASSERT_NE(mpPool, nullptr);
        for (void*& block : mpBlocks) {
            block = mpPool->Get();
            ASSERT_NE(block, nullptr);
        }
        ASSERT_EQ(mpPool->GetChunkCount(), 2u);
        ASSERT_EQ(mpPool->GetCapacity(), 4u);
    }

    void TearDown() override
    {
        BURuntimePool::Destroy(mpPool);
        SndMemoryTest::TearDown();
    }

    BURuntimePool* mpPool = nullptr;
    void* mpBlocks[3] = {}; // two in the first chunk, one in the second
};

TEST_F(BURuntimePoolChunksTest, SecondChunkEmptiedWhileTheFirstHasRoomIsReleased)
{
    mpPool->Free(mpBlocks[0]);
    mpPool->Free(mpBlocks[2]);
    EXPECT_EQ(mpPool->GetChunkCount(), 1u);
    EXPECT_EQ(mpPool->GetCapacity(), 2u);
    EXPECT_EQ(mpPool->GetBlocksInUse(), 1u);
    // The freed first-chunk block is handed out again before anything grows.
    EXPECT_EQ(mpPool->Get(), mpBlocks[0]);
    mpPool->Free(mpBlocks[0]);
    mpPool->Free(mpBlocks[1]);
}

TEST_F(BURuntimePoolChunksTest, SecondChunkEmptiedWhileTheFirstIsFullIsKept)
{
    mpPool->Free(mpBlocks[2]);
    EXPECT_EQ(mpPool->GetChunkCount(), 2u);
    EXPECT_EQ(mpPool->GetCapacity(), 4u);
    mpPool->Free(mpBlocks[0]);
    mpPool->Free(mpBlocks[1]);
    // The first chunk is never released; the second has nothing in use but
    // stays, as the pool had no room elsewhere when it emptied.
    EXPECT_EQ(mpPool->GetBlocksInUse(), 0u);
    EXPECT_EQ(mpPool->GetChunkCount(), 2u);
}

TEST_F(BURuntimePoolChunksTest, ReleasingTheLastChunkDropsItsFreshBlocks)
{
    mpPool->Free(mpBlocks[0]);
    mpPool->Free(mpBlocks[2]);
    ASSERT_EQ(mpPool->GetChunkCount(), 1u);
    // The first chunk's free block, then a new chunk: not a fresh block of
    // the released one.
    EXPECT_EQ(mpPool->Get(), mpBlocks[0]);
    void* grown = mpPool->Get();
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(mpPool->GetChunkCount(), 2u);
    EXPECT_EQ(mpPool->GetCapacity(), 4u);
    mpPool->Free(grown);
    mpPool->Free(mpBlocks[0]);
    mpPool->Free(mpBlocks[1]);
}

struct LayoutCase {
    uint32_t blockSize;
    uint32_t alignment;
    uint32_t expectedAlignment;
};

// Every block is aligned, and filling whole blocks never disturbs the
// pointer behind each block that names its chunk: freeing them all still
// releases every added chunk.
TEST_F(BURuntimePoolTest, BlocksAreAlignedAndFullWritesKeepTheirChunkLinks)
{
    const LayoutCase cases[] = {{4, 4, 16}, {1, 16, 16}, {40, 64, 64}, {61, 32, 32}, {100, 8, 16}};
    constexpr int kBlocks = 20;
    for (const LayoutCase& c : cases) {
        BURuntimePool* pool = BURuntimePool::Create(3 * c.blockSize, c.blockSize, c.alignment, MEMHEAP_CURRENT);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->GetAlignment(), c.expectedAlignment);
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            void* block = pool->Get();
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.expectedAlignment, 0u) << "block size " << c.blockSize;
            std::memset(block, 0xFF, c.blockSize);
            blocks.push_back(block);
        }
        EXPECT_GT(pool->GetChunkCount(), 1u);
        for (void* block : blocks)
            pool->Free(block);
        EXPECT_EQ(pool->GetBlocksInUse(), 0u);
        EXPECT_EQ(pool->GetChunkCount(), 1u) << "block size " << c.blockSize;
        BURuntimePool::Destroy(pool);
    }
}

TEST_F(BURuntimePoolTest, RefusesAZeroBlockSizeAndAnAlignmentThatIsNotAPowerOfTwo)
{
    EXPECT_EQ(BURuntimePool::Create(100, 0, 16, MEMHEAP_CURRENT), nullptr);
    EXPECT_EQ(BURuntimePool::Create(100, 10, 24, MEMHEAP_CURRENT), nullptr);
    EXPECT_EQ(BURuntimePool::Create(100, 0xFFFFFFF0u, 16, MEMHEAP_CURRENT), nullptr);
}

TEST_F(BURuntimePoolTest, GetFailsWithoutChangeWhenTheHeapCannotSupplyAChunk)
{
    constexpr uint32_t kBlockSize = 0x1000000; // two do not fit device memory
    BURuntimePool* pool = BURuntimePool::Create(0, kBlockSize, 16, MEMHEAP_DEVICE);
    ASSERT_NE(pool, nullptr);
    void* first = pool->Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(HeapOf(first), MEMHEAP_DEVICE);
    EXPECT_EQ(pool->Get(), nullptr);
    EXPECT_EQ(pool->GetBlocksInUse(), 1u);
    EXPECT_EQ(pool->GetCapacity(), 1u);
    EXPECT_EQ(pool->GetChunkCount(), 1u);
    pool->Free(first);
    BURuntimePool::Destroy(pool);
}

TEST_F(BURuntimePoolTest, FirstChunkThatDoesNotFitFailsTheCreation)
{
    const uint32_t usedBefore = Heap(MEMHEAP_DEVICE)->GetUsed();
    EXPECT_EQ(BURuntimePool::Create(0x4000000, 0x1000, 16, MEMHEAP_DEVICE), nullptr);
    EXPECT_EQ(Heap(MEMHEAP_DEVICE)->GetUsed(), usedBefore);
}

TEST_F(BURuntimePoolTest, DestroyReturnsEveryChunkToItsHeap)
{
    const uint32_t deviceBefore = Heap(MEMHEAP_DEVICE)->GetUsed();
    BURuntimePool* pool = BURuntimePool::Create(4 * 256, 256, 32, MEMHEAP_DEVICE);
    ASSERT_NE(pool, nullptr);
    std::vector<void*> blocks;
    for (int i = 0; i < 12; ++i)
        blocks.push_back(pool->Get());
    EXPECT_EQ(HeapOf(blocks.back()), MEMHEAP_DEVICE);
    EXPECT_GT(Heap(MEMHEAP_DEVICE)->GetUsed(), deviceBefore);
    BURuntimePool::Destroy(pool);
    EXPECT_EQ(Heap(MEMHEAP_DEVICE)->GetUsed(), deviceBefore);
}

} // namespace

} // namespace BURuntimePoolTest_cpp
