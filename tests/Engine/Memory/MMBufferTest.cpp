/*
 * Exercises a buffer that hands out pieces rounded up to 16 bytes from a chain of blocks and takes
 * them all back at once with Reset. The tests call Init, then Get, then Reset or FlushCache, and
 * compare the chain, the spare blocks and the heap's used figure with sizes worked out by hand.
 * The fixture installs the manager that supplies the blocks and records the address and size of
 * each buffer update reported by host::Gpu(), which is how flushes are observed.
 */
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Memory/MMBuffer.h"
#include "MemoryTestFixture.h"
#include "host/gpu.h"

namespace MMBufferTest_cpp {

namespace {

using Flushes = std::vector<std::pair<const void*, int>>;

// Follows mpNext from the first spare, so the result pins the order of the spares as well as their
// sizes; no spares give an empty vector.
std::vector<uint32_t> SpareSizes(const MMBuffer& buffer)
{
    std::vector<uint32_t> sizes;
    for (const MMBuffer::Block* b = buffer.GetSpareBlocks(); b != nullptr; b = b->mpNext)
        sizes.push_back(b->muiSize);
    return sizes;
}

std::vector<uint32_t> ChainSizes(const MMBuffer& buffer)
{
    std::vector<uint32_t> sizes;
    for (const MMBuffer::Block* b = buffer.GetFirstBlock(); b != nullptr; b = b->mpNext)
        sizes.push_back(b->muiSize);
    return sizes;
}

// The buffers take their blocks through the engine's manager; it is
// installed for each test and every block is gone before it leaves.
class MMBufferTest : public MemoryTest {
protected:
    // The base set-up must come first, since mpMgr is handed to the engine here. The observer
    // captures this fixture by address, so it must not be called once the fixture is gone.
    void SetUp() override
    {
        MemoryTest::SetUp();
        mFlushes.reserve(64);
        SetEngineMemoryMgr(mpMgr);
        host::Gpu().SetUpdateBufferObserver(
            [this](const void* buffer, int size) { mFlushes.emplace_back(buffer, size); });
    }

    void TearDown() override
    {
        host::Gpu().Reset();
        SetEngineMemoryMgr(nullptr);
        MemoryTest::TearDown();
    }

    Flushes mFlushes;
};

TEST_F(MMBufferTest, GetBumpsIn16ByteStepsInsideTheFirstBlock)
{
    MMBuffer buffer(MEMHEAP_MAIN);
    ASSERT_TRUE(buffer.Init(4096, 4096, 16384));
    const uint8_t* first = buffer.GetFirstBlock()->mpData;
    EXPECT_EQ(buffer.Get(20), first);
    EXPECT_EQ(buffer.GetUsed(), 32u);
    // The 20 bytes took 32, so 4064 more end exactly at 4096: a request that just fits must not
    // open a new block.
    EXPECT_EQ(buffer.Get(4064), first + 32);
    EXPECT_EQ(buffer.GetCurrentBlock(), buffer.GetFirstBlock());
}

TEST_F(MMBufferTest, ExtraBlocksHaveAtLeastTheMinimumSizeAndExactlyALargerRequest)
{
    MMBuffer buffer(MEMHEAP_MAIN);
    ASSERT_TRUE(buffer.Init(4096, 4096, 16384));
    buffer.Get(4000);
    // 4000 + 208 is past 4096, so this request opens a block of the minimum size, although it
    // needs only 208 bytes.
    void* small = buffer.Get(200);
    EXPECT_EQ(buffer.GetCurrentBlock()->muiSize, 4096u);
    EXPECT_EQ(small, buffer.GetCurrentBlock()->mpData);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
    buffer.Get(10000);
    EXPECT_EQ(buffer.GetCurrentBlock()->muiSize, 10000u);
    EXPECT_EQ(ChainSizes(buffer), (std::vector<uint32_t>{4096, 4096, 10000}));
}

TEST_F(MMBufferTest, ResetKeepsSparesUpToTheRecentPeakAndFreesOversizedBlocks)
{
    MMBuffer buffer(MEMHEAP_MAIN);
    ASSERT_TRUE(buffer.Init(4096, 4096, 16384));
    // Read after Init, so the figure includes the first block; matching it at the end shows that
    // every extra block went back to the heap.
    const uint32_t heapUsed = Heap(MEMHEAP_MAIN)->GetUsed();
    // A frame of three extra blocks: 4096 + 20000 + 8192 + 4096 in the chain.
    buffer.Get(4096);
    buffer.Get(20000);
    buffer.Get(8192);
    buffer.Get(100);
    buffer.Reset();
    // Peak 36,480 + 1,024: the 20,000-byte block is above the largest
    // cached size and freed; the others are kept, smallest first.
    EXPECT_EQ(SpareSizes(buffer), (std::vector<uint32_t>{4096, 8192}));
    EXPECT_EQ(buffer.GetCurrentBlock(), buffer.GetFirstBlock());
    EXPECT_EQ(buffer.GetUsed(), 0u);

    // Quieter frames: once the window of eight resets has passed, the kept
    // capacity shrinks to the new peak plus a quarter of the minimum.
    for (int i = 0; i < 16; ++i) {
        // Sixteen frames are two windows of eight, so at least one whole window holds only quiet
        // frames. Each frame still needs one extra block, because 4096 bytes fill the first.
        buffer.Get(4096);
        buffer.Get(2000);
        buffer.Reset();
    }
    EXPECT_EQ(SpareSizes(buffer), (std::vector<uint32_t>{4096}));
    for (int i = 0; i < 16; ++i) {
        // These frames fit in the first block, so no spare is worth keeping.
        buffer.Get(100);
        buffer.Reset();
    }
    EXPECT_EQ(SpareSizes(buffer), (std::vector<uint32_t>{}));
    EXPECT_EQ(Heap(MEMHEAP_MAIN)->GetUsed(), heapUsed);
}

TEST_F(MMBufferTest, FlushCoversEveryByteHandedOutSinceTheLastReset)
{
    MMBuffer buffer(MEMHEAP_MAIN);
    ASSERT_TRUE(buffer.Init(4096, 4096, 16384));
    buffer.FlushCache();
    EXPECT_TRUE(mFlushes.empty());

    buffer.Get(100);
    buffer.FlushCache();
    ASSERT_EQ(mFlushes.size(), 1u);
    EXPECT_EQ(mFlushes[0], std::make_pair(static_cast<const void*>(buffer.GetFirstBlock()->mpData), 112));

    mFlushes.clear();
    // 112 + 4000 is 16 bytes too many for the first block. The flush then covers all 4096 bytes of
    // that block and the 4000 used in the new one, including bytes flushed before.
    void* extra = buffer.Get(4000);
    buffer.FlushCache();
    ASSERT_EQ(mFlushes.size(), 2u);
    EXPECT_EQ(mFlushes[0].second, 4096);
    EXPECT_EQ(mFlushes[1], std::make_pair(static_cast<const void*>(extra), 4000));
}

TEST_F(MMBufferTest, FailedBlocksGiveNullAndLeaveTheChainUnchanged)
{
    MMBuffer failing(MEMHEAP_FAIL);
    EXPECT_FALSE(failing.Init(4096, 4096, 16384));
    EXPECT_EQ(failing.Get(16), nullptr);
    EXPECT_EQ(failing.GetCurrentBlock(), failing.GetFirstBlock());

    MMBuffer buffer(MEMHEAP_DEVICE_FRONT);
    ASSERT_TRUE(buffer.Init(4096, 0x100000, 0x100000));
    void* first = buffer.Get(4000);
    EXPECT_EQ(buffer.Get(200), nullptr);
    EXPECT_EQ(buffer.GetCurrentBlock(), buffer.GetFirstBlock());
    // The failed request must not have used up the tail: 4000 + 96 is exactly 4096, so this piece
    // still comes from the first block.
    EXPECT_EQ(buffer.Get(96), static_cast<uint8_t*>(first) + 4000);
    buffer.FlushCache();
    ASSERT_EQ(mFlushes.size(), 1u);
    EXPECT_EQ(mFlushes[0].second, 4096);
}

TEST_F(MMBufferTest, DestructionReturnsEveryBlock)
{
    const uint32_t used = Heap(MEMHEAP_DEVICE)->GetUsed();
    {
        MMBuffer buffer(MEMHEAP_DEVICE);
        ASSERT_TRUE(buffer.Init(131072, 131072, 524288));
        buffer.Get(131072);
        // Above the largest cached size of 524288, so Reset frees this block itself; the
        // destructor has to return whatever is still held after the second round.
        buffer.Get(600000);
        buffer.Get(10);
        buffer.Reset();
        buffer.Get(131072);
        buffer.Get(10);
    }
    EXPECT_EQ(Heap(MEMHEAP_DEVICE)->GetUsed(), used);
}

} // namespace

} // namespace MMBufferTest_cpp
