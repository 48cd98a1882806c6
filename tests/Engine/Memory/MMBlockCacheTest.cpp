#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Memory/MMBlockCache.h"
#include "Engine/Memory/MMHeapSmall.h"
#include "MemoryTestFixture.h"

namespace {

constexpr uint32_t kEmpty = 256;
constexpr uint32_t kHeader = 16;

class MMBlockCacheTest : public MemoryTest {
protected:
    void* AllocSmall(unsigned size) { return mpMgr->Alloc(size, 16, MEMHEAP_MAIN, 0); }
};

struct ReuseCase {
    unsigned freed;
    unsigned requested;
    bool sameBlock;
};

class MMBlockCacheReuseTest : public MMBlockCacheTest, public ::testing::WithParamInterface<ReuseCase> {};

// A freed small block serves the thread's next request of its rounded size
// that its recorded size holds; the heap's figures are as if it had gone
// back and come out again.
TEST_P(MMBlockCacheReuseTest, NextRequestOfTheRoundedSizeTakesTheFreedBlock)
{
    const ReuseCase c = GetParam();
    MMHeapBC* heap1 = mpMgr->GetFirstSmallHeap();
    void* before = AllocSmall(64);
    void* freed = AllocSmall(c.freed);
    void* after = AllocSmall(64);
    ASSERT_NE(freed, nullptr);
    const uint32_t usedWithFreed = heap1->GetUsed();
    const uint32_t peak = heap1->GetPeak();

    MMHeap<MMNode>::Free(freed);
    void* again = AllocSmall(c.requested);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again == freed, c.sameBlock);
    if (c.sameBlock) {
        EXPECT_EQ(heap1->GetUsed(), usedWithFreed);
        EXPECT_EQ(heap1->GetPeak(), peak);
    }
    for (void* p : {before, again, after})
        MMHeap<MMNode>::Free(p);
    EXPECT_EQ(heap1->GetUsed(), kEmpty);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MMBlockCacheReuseTest,
                         ::testing::Values(ReuseCase{48, 48, true}, ReuseCase{48, 33, true},
                                           ReuseCase{16, 1, true}, ReuseCase{256, 256, true},
                                           // larger than the recorded size, another rounded size
                                           ReuseCase{40, 48, false}, ReuseCase{48, 49, false},
                                           ReuseCase{48, 32, false}));

// While the block waits, its heap counts it as free; only its header, not
// yet merged, is still counted. The thread's own read of used gives it back.
TEST_F(MMBlockCacheTest, ACachedBlockCountsAsFreeAndItsThreadsReadGivesItBack)
{
    MMHeapBC* heap1 = mpMgr->GetFirstSmallHeap();
    const uint32_t empty = heap1->GetUsed();
    ASSERT_EQ(empty, kEmpty);
    void* p = AllocSmall(48);
    EXPECT_EQ(heap1->GetUsed(), empty + 48 + kHeader);

    MMHeap<MMNode>::Free(p);
    uint32_t seenByAnother = 0;
    std::thread([&] { seenByAnother = heap1->GetUsed(); }).join();
    EXPECT_EQ(seenByAnother, empty + kHeader);
    EXPECT_EQ(heap1->GetUsed(), empty);
    // Back in the heap and merged: the next request does not get it from a cache.
    EXPECT_FALSE(MMBlockCache::FlushThisThread());
}

// Only the tidy thread keeps a cache: another thread's frees go straight
// back to their heaps, merged.
TEST_F(MMBlockCacheTest, AnotherThreadsFreesGoStraightBack)
{
    MMHeapBC* heap1 = mpMgr->GetFirstSmallHeap();
    std::vector<void*> blocks;
    for (unsigned size = 16; size <= MMBlockCache::kLargestBlock; size += 16)
        blocks.push_back(AllocSmall(size));
    uint32_t usedAfterFrees = 0;
    std::thread([&] {
        for (void* p : blocks)
            MMHeap<MMNode>::Free(p);
        usedAfterFrees = heap1->GetUsed();
    }).join();
    EXPECT_EQ(usedAfterFrees, kEmpty);
    EXPECT_FALSE(MMBlockCache::FlushThisThread());
}

// A dynamic heap whose last block waits in the tidy thread's cache is not
// empty to another thread's eyes; the tidy gives the block back first and
// deletes the heap.
TEST_F(MMBlockCacheTest, TheTidyGivesCachedBlocksBackBeforeItDeletesEmptyHeaps)
{
    MMHeapSmall* heap1 = mpMgr->GetFirstSmallHeap();
    std::vector<void*> inHeap1;
    while (mpMgr->GetCurrentSmallHeap() == heap1)
        inHeap1.push_back(AllocSmall(256));
    MMHeapSmall* dynamic = mpMgr->GetCurrentSmallHeap();
    void* last = inHeap1.back();
    inHeap1.pop_back();
    ASSERT_TRUE(dynamic->Contains(last));
    // A request only heap 1 can hold makes it current again, so the
    // dynamic heap may be deleted.
    for (int i = 0; i < 300; ++i) {
        MMHeap<MMNode>::Free(inHeap1.back());
        inHeap1.pop_back();
    }
    MMBlockCache::FlushThisThread();
    inHeap1.push_back(mpMgr->Alloc(0x10000, 16, MEMHEAP_SMALL, 0));
    ASSERT_TRUE(heap1->Contains(inHeap1.back()));
    ASSERT_EQ(mpMgr->GetCurrentSmallHeap(), heap1);

    MMHeap<MMNode>::Free(last);
    uint32_t seenByAnother = 0;
    std::thread([&] { seenByAnother = dynamic->GetUsed(); }).join();
    EXPECT_EQ(seenByAnother, kEmpty + kHeader);
    mpMgr->Update();
    EXPECT_EQ(heap1->GetNext(), nullptr);
    for (void* p : inHeap1)
        MMHeap<MMNode>::Free(p);
    EXPECT_EQ(heap1->GetUsed(), kEmpty);
}

} // namespace
