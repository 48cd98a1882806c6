#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Memory/MMAutoPushHeap.h"
#include "Engine/Memory/MMHeapSmall.h"
#include "Engine/Memory/MMHeapThreadCache.h"
#include "Engine/Memory/MMSmallHeapTable.h"
#include "MemoryTestFixture.h"

namespace MMMemoryMgrTest_cpp {

namespace {

constexpr uint32_t kEmpty = 256;

class MMMemoryMgrTest : public MemoryTest {
protected:
    // Fills the current small heap until the chain moves on; returns the
    // blocks.
    std::vector<void*> FillSmallHeap(MMHeapSmall* heap, unsigned size = 256)
    {
        std::vector<void*> blocks;
        while (mpMgr->GetCurrentSmallHeap() == heap) {
            void* p = mpMgr->Alloc(size, 16, MEMHEAP_MAIN, 0);
            if (p == nullptr)
                break;
            blocks.push_back(p);
        }
        return blocks;
    }

    size_t ChainLength() const
    {
        size_t n = 0;
        for (MMHeapSmall* h = mpMgr->GetFirstSmallHeap(); h != nullptr; h = h->GetNext())
            ++n;
        return n;
    }

    static void FreeAll(std::vector<void*>& blocks)
    {
        for (void* p : blocks)
            MMHeap<MMNode>::Free(p);
        blocks.clear();
    }
};

TEST_F(MMMemoryMgrTest, StartUpCarvesTheHeaps)
{
    uint8_t* region = reinterpret_cast<uint8_t*>(nn::os::GetHeapAddress()) + kManagerSize;
    uint8_t* device = reinterpret_cast<uint8_t*>(nn::os::GetDeviceMemoryAddress());
    struct {
        MemoryHeaps_e id;
        uint8_t* base;
        uint32_t size;
    } const heaps[] = {
        {MEMHEAP_SMALL, region, 0x100000},
        {MEMHEAP_MAIN, region + 0x100000, HeapBytes() - 0x100000},
        {MEMHEAP_DEVICE_FRONT, device, 0xE0000},
        {MEMHEAP_DEVICE, device + 0xE0000, kDeviceSize - 0xE0000},
    };
    for (const auto& h : heaps) {
        ASSERT_NE(Heap(h.id), nullptr) << h.id;
        EXPECT_EQ(Heap(h.id)->GetBase(), h.base) << h.id;
        EXPECT_EQ(Heap(h.id)->GetSize(), h.size) << h.id;
        EXPECT_EQ(Heap(h.id)->GetUsed(), kEmpty) << h.id;
    }
    EXPECT_EQ(Heap(MEMHEAP_NONE), nullptr);
    EXPECT_EQ(Heap(MEMHEAP_FAIL), nullptr);
    EXPECT_EQ(mpMgr->GetFirstSmallHeap(), Heap(MEMHEAP_SMALL));
    EXPECT_EQ(mpMgr->GetCurrentSmallHeap(), Heap(MEMHEAP_SMALL));
}

struct SelectionCase {
    MemoryHeaps_e asked;
    unsigned size;
    MemoryHeaps_e served; // MEMHEAP_NONE: null
};

class MMHeapSelectionTest : public MMMemoryMgrTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(MMHeapSelectionTest, RequestGoesToTheRightHeap)
{
    const SelectionCase& c = GetParam();
    void* p = mpMgr->Alloc(c.size, 16, c.asked, 0);
    if (c.served == MEMHEAP_NONE) {
        EXPECT_EQ(p, nullptr);
        return;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeapOf(p), c.served);
    MMHeap<MMNode>::Free(p);
}

INSTANTIATE_TEST_SUITE_P(Heaps, MMHeapSelectionTest,
                         ::testing::Values(SelectionCase{MEMHEAP_MAIN, 256, MEMHEAP_SMALL},
                                           SelectionCase{MEMHEAP_MAIN, 257, MEMHEAP_MAIN},
                                           SelectionCase{MEMHEAP_CURRENT, 256, MEMHEAP_SMALL},
                                           SelectionCase{MEMHEAP_CURRENT, 257, MEMHEAP_MAIN},
                                           SelectionCase{MEMHEAP_SMALL, 4096, MEMHEAP_SMALL},
                                           SelectionCase{MEMHEAP_SMALL, 16, MEMHEAP_SMALL},
                                           SelectionCase{MEMHEAP_DEVICE, 16, MEMHEAP_DEVICE},
                                           SelectionCase{MEMHEAP_DEVICE_FRONT, 16, MEMHEAP_DEVICE_FRONT},
                                           SelectionCase{MEMHEAP_NONE, 16, MEMHEAP_NONE},
                                           SelectionCase{MEMHEAP_FAIL, 16, MEMHEAP_NONE},
                                           SelectionCase{MEMHEAP_MAIN, 0x7FFFFFFF, MEMHEAP_NONE},
                                           SelectionCase{MEMHEAP_MAIN, 0xFFFFFFFF, MEMHEAP_NONE},
                                           SelectionCase{static_cast<MemoryHeaps_e>(9), 16, MEMHEAP_NONE}));

TEST_F(MMMemoryMgrTest, TryAllocSelectsAsAlloc)
{
    void* p = mpMgr->TryAlloc(300, 16, MEMHEAP_DEVICE, 0);
    EXPECT_EQ(HeapOf(p), MEMHEAP_DEVICE);
    EXPECT_EQ(mpMgr->TryAlloc(16, 16, MEMHEAP_FAIL, 0), nullptr);
    MMHeap<MMNode>::Free(p);
}

TEST_F(MMMemoryMgrTest, AutoPushHeapSelectsTheHeapForItsScope)
{
    {
        MMAutoPushHeap push(MEMHEAP_DEVICE);
        void* p = mpMgr->Alloc(16, 16, MEMHEAP_CURRENT, 0);
        EXPECT_EQ(HeapOf(p), MEMHEAP_DEVICE);
        MMHeap<MMNode>::Free(p);
        {
            MMAutoPushHeap inner(MEMHEAP_FAIL);
            EXPECT_EQ(mpMgr->Alloc(16, 16, MEMHEAP_CURRENT, 0), nullptr);
        }
        EXPECT_EQ(mRecord.GetCurrentHeap(), MEMHEAP_DEVICE);
    }
    void* p = mpMgr->Alloc(1000, 16, MEMHEAP_CURRENT, 0);
    EXPECT_EQ(HeapOf(p), MEMHEAP_MAIN);
    EXPECT_EQ(mRecord.muiHeapStackDepth, 1u);
    MMHeap<MMNode>::Free(p);
}

TEST_F(MMMemoryMgrTest, HeapStackRefusesAPushBeyondEightEntries)
{
    // The base entry and seven scopes fill the stack.
    std::vector<MMAutoPushHeap*> pushes;
    for (int i = 0; i < 7; ++i)
        pushes.push_back(new MMAutoPushHeap(MEMHEAP_DEVICE));
    EXPECT_EQ(mRecord.muiHeapStackDepth, 8u);

    auto* refused = new MMAutoPushHeap(MEMHEAP_FAIL);
    EXPECT_EQ(mRecord.muiHeapStackDepth, 8u);
    EXPECT_EQ(mRecord.GetCurrentHeap(), MEMHEAP_DEVICE);
    EXPECT_EQ(mRecord.mpDelayedMsgList, nullptr);
    EXPECT_EQ(mRecord.mWorkBuffer.GetSize(), 0u);
    delete refused;
    EXPECT_EQ(mRecord.muiHeapStackDepth, 8u);

    for (MMAutoPushHeap* push : pushes)
        delete push;
    EXPECT_EQ(mRecord.muiHeapStackDepth, 1u);
    EXPECT_EQ(mRecord.GetCurrentHeap(), MEMHEAP_MAIN);
}

TEST_F(MMMemoryMgrTest, FullSmallHeapAddsADynamicHeapThatUpdateDeletesWhenEmpty)
{
    MMHeapSmall* heap1 = mpMgr->GetFirstSmallHeap();
    std::vector<void*> inHeap1 = FillSmallHeap(heap1);
    MMHeapSmall* dynamic = mpMgr->GetCurrentSmallHeap();
    ASSERT_NE(dynamic, heap1);
    EXPECT_TRUE(dynamic->IsDynamic());
    EXPECT_EQ(dynamic->GetHeapId(), MEMHEAP_CURRENT);
    EXPECT_EQ(dynamic->GetSize(), 0x10000u);
    EXPECT_EQ(HeapOf(dynamic), MEMHEAP_MAIN);
    EXPECT_EQ(ChainLength(), 2u);
    void* inDynamic = inHeap1.back();
    EXPECT_TRUE(dynamic->Contains(inDynamic));
    inHeap1.pop_back();

    // Still current: Update keeps it even when empty.
    MMHeap<MMNode>::Free(inDynamic);
    EXPECT_EQ(dynamic->GetUsed(), kEmpty);
    mpMgr->Update();
    EXPECT_EQ(ChainLength(), 2u);

    // Heap 1 serves a request while the dynamic heap is current and cannot:
    // its hint brings it back at the next Update, which deletes the empty
    // dynamic heap and returns its block to heap 0.
    const uint32_t heap0Used = Heap(MEMHEAP_MAIN)->GetUsed();
    for (int i = 0; i < 300; ++i) {
        MMHeap<MMNode>::Free(inHeap1.back());
        inHeap1.pop_back();
    }
    void* big = mpMgr->Alloc(0x10000, 16, MEMHEAP_SMALL, 0);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(heap1->Contains(big));
    EXPECT_EQ(heap1->GetHint(), 0x7FFFFFFFu);
    EXPECT_EQ(mpMgr->GetCurrentSmallHeap(), heap1);
    inHeap1.push_back(big);

    mpMgr->Update();
    EXPECT_EQ(ChainLength(), 1u);
    EXPECT_LT(Heap(MEMHEAP_MAIN)->GetUsed(), heap0Used);
    FreeAll(inHeap1);
    EXPECT_EQ(heap1->GetUsed(), kEmpty);
    EXPECT_EQ(Heap(MEMHEAP_MAIN)->GetUsed(), kEmpty);
}

TEST_F(MMMemoryMgrTest, HintMakesHeap1CurrentAgainWhenADynamicHeapIsCurrent)
{
    MMHeapSmall* heap1 = mpMgr->GetFirstSmallHeap();
    std::vector<void*> blocks = FillSmallHeap(heap1);
    MMHeapSmall* dynamic = mpMgr->GetCurrentSmallHeap();
    // A request the dynamic heap cannot hold but heap 1 can, after a free.
    MMHeap<MMNode>::Free(blocks.front());
    blocks.erase(blocks.begin());
    // 240 bytes fit the 256-byte hole; a 256-byte request would not look
    // in its class.
    std::vector<void*> more = FillSmallHeap(dynamic, 240);
    ASSERT_NE(mpMgr->GetCurrentSmallHeap(), dynamic);
    EXPECT_EQ(heap1->GetHint(), 0x7FFFFFFFu);
    // Let a second dynamic heap become current; Update goes back to heap 1.
    FreeAll(more);
    blocks.push_back(mpMgr->Alloc(256, 16, MEMHEAP_MAIN, 0));
    while (mpMgr->GetCurrentSmallHeap() == heap1)
        blocks.push_back(mpMgr->Alloc(256, 16, MEMHEAP_MAIN, 0));
    EXPECT_TRUE(mpMgr->GetCurrentSmallHeap()->IsDynamic());
    mpMgr->Update();
    EXPECT_EQ(mpMgr->GetCurrentSmallHeap(), heap1);
    FreeAll(blocks);
    mpMgr->Update();
    EXPECT_EQ(ChainLength(), 1u);
}

TEST_F(MMMemoryMgrTest, UpdateMovesAFullerDynamicHeapForward)
{
    MMHeapSmall* heap1 = mpMgr->GetFirstSmallHeap();
    std::vector<void*> blocks = FillSmallHeap(heap1);
    MMHeapSmall* first = mpMgr->GetCurrentSmallHeap();
    std::vector<void*> inFirst = FillSmallHeap(first);
    MMHeapSmall* second = mpMgr->GetCurrentSmallHeap();
    ASSERT_EQ(first->GetNext(), second);
    // Empty most of the first dynamic heap: the second is now fuller.
    void* keep = inFirst.front();
    inFirst.erase(inFirst.begin());
    void* inSecond = inFirst.back();
    inFirst.pop_back();
    FreeAll(inFirst);
    // The chain's order places the next requests, not this thread's cache.
    MMHeapThreadCache::FlushOwn();
    std::vector<void*> fill;
    for (int i = 0; i < 8; ++i)
        fill.push_back(mpMgr->Alloc(256, 16, MEMHEAP_MAIN, 0));
    ASSERT_GT(second->GetUsed(), first->GetUsed());

    mpMgr->Update();
    EXPECT_EQ(heap1->GetNext(), second);
    EXPECT_EQ(second->GetNext(), first);

    MMHeap<MMNode>::Free(keep);
    MMHeap<MMNode>::Free(inSecond);
    FreeAll(fill);
    FreeAll(blocks);
}

TEST_F(MMMemoryMgrTest, RequestNoSmallHeapHoldsAddsAnEmptyCurrentHeapAndGoesToHeap0)
{
    void* p = mpMgr->Alloc(0x180000, 16, MEMHEAP_SMALL, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeapOf(p), MEMHEAP_MAIN);
    EXPECT_EQ(ChainLength(), 2u);
    MMHeapSmall* current = mpMgr->GetCurrentSmallHeap();
    EXPECT_TRUE(current->IsDynamic());
    EXPECT_EQ(current->GetUsed(), kEmpty);
    // Empty but current: kept.
    mpMgr->Update();
    EXPECT_EQ(ChainLength(), 2u);
    MMHeap<MMNode>::Free(p);
}

// The table holds exactly the chain's heaps, at places that grow along the
// chain, each with the summary of its free blocks (0 exactly when it has
// none); every other place is empty.
void ExpectTableExact(MMMemoryMgr& mgr)
{
    const MMSmallHeapTable& table = mgr.GetSmallHeapTable();
    std::vector<bool> held(MMSmallHeapTable::kCapacity, false);
    uint32_t next = 0;
    for (MMHeapSmall* h = mgr.GetFirstSmallHeap(); h != nullptr; h = h->GetNext()) {
        const uint32_t place = h->GetPlace();
        ASSERT_LT(place, MMSmallHeapTable::kCapacity);
        EXPECT_GE(place, next);
        next = place + 1;
        held[place] = true;
        EXPECT_EQ(table.GetHeapAt(place), h);
        EXPECT_EQ(table.GetSummaryAt(place), h->GetSummary());
        EXPECT_EQ(table.GetSummaryAt(place) != 0, h->HasRoom());
    }
    for (uint32_t place = 0; place < MMSmallHeapTable::kCapacity; ++place) {
        if (!held[place]) {
            EXPECT_EQ(table.GetHeapAt(place), nullptr) << place;
            EXPECT_EQ(table.GetSummaryAt(place), 0) << place;
        }
    }
}

TEST_F(MMMemoryMgrTest, TableFollowsTheChainThroughFillFreeSwapAndDelete)
{
    // 48-byte blocks take 64 bytes each: they fill a small heap to the last
    // byte, leaving it without a free block.
    constexpr unsigned kBlock = 48;
    MMHeapSmall* heap1 = mpMgr->GetFirstSmallHeap();
    ExpectTableExact(*mpMgr);
    EXPECT_EQ(heap1->GetPlace(), 0u);

    std::vector<void*> inHeap1 = FillSmallHeap(heap1, kBlock);
    MMHeapSmall* first = mpMgr->GetCurrentSmallHeap();
    ASSERT_NE(first, heap1);
    std::vector<void*> inFirst{inHeap1.back()};
    inHeap1.pop_back();
    EXPECT_FALSE(heap1->HasRoom());
    ExpectTableExact(*mpMgr);

    std::vector<void*> more = FillSmallHeap(first, kBlock);
    MMHeapSmall* second = mpMgr->GetCurrentSmallHeap();
    ASSERT_EQ(first->GetNext(), second);
    std::vector<void*> inSecond{more.back()};
    more.pop_back();
    inFirst.insert(inFirst.end(), more.begin(), more.end());
    EXPECT_FALSE(first->HasRoom());
    ExpectTableExact(*mpMgr);

    // A freed block brings heap 1 back; once the current heap is full, heap
    // 1 (first in the chain with room) serves, ahead of a new heap.
    MMHeap<MMNode>::Free(inHeap1.front());
    inHeap1.erase(inHeap1.begin());
    MMHeapThreadCache::FlushOwn();
    ExpectTableExact(*mpMgr);
    more = FillSmallHeap(second, kBlock);
    ASSERT_EQ(mpMgr->GetCurrentSmallHeap(), heap1);
    EXPECT_TRUE(heap1->Contains(more.back()));
    EXPECT_EQ(heap1->GetHint(), 0x7FFFFFFFu);
    inHeap1.push_back(more.back());
    more.pop_back();
    inSecond.insert(inSecond.end(), more.begin(), more.end());
    EXPECT_EQ(ChainLength(), 3u);
    ExpectTableExact(*mpMgr);

    // Empty the first dynamic heap but one block, and half the second: the
    // fuller second moves forward, in the table too.
    FreeAll(inHeap1);
    while (inFirst.size() > 1) {
        MMHeap<MMNode>::Free(inFirst.back());
        inFirst.pop_back();
    }
    for (size_t i = 0; i < inSecond.size() / 2; ++i) {
        MMHeap<MMNode>::Free(inSecond.back());
        inSecond.pop_back();
    }
    ExpectTableExact(*mpMgr);
    mpMgr->Update();
    EXPECT_EQ(heap1->GetNext(), second);
    EXPECT_EQ(second->GetNext(), first);
    ExpectTableExact(*mpMgr);

    // Empty and not current: deleted, and gone from the table, whose places
    // close up again.
    FreeAll(inFirst);
    FreeAll(inSecond);
    ExpectTableExact(*mpMgr);
    mpMgr->Update();
    EXPECT_EQ(ChainLength(), 1u);
    ExpectTableExact(*mpMgr);
    EXPECT_FALSE(mpMgr->GetSmallHeapTable().HasGaps());
}

TEST_F(MMMemoryMgrTest, TheFirstHeapInChainOrderThatCanHoldARequestServesIt)
{
    // 48-byte blocks fill a small heap to the last byte.
    constexpr unsigned kBlock = 48;
    // Fits an empty dynamic heap, not one with a block in use.
    constexpr unsigned kLarge = MMMemoryMgr::kDynamicSmallHeapSize - kEmpty - 40;
    MMHeapSmall* heap1 = mpMgr->GetFirstSmallHeap();
    std::vector<void*> blocks = FillSmallHeap(heap1, kBlock);
    MMHeapSmall* first = mpMgr->GetCurrentSmallHeap();
    std::vector<void*> more = FillSmallHeap(first, kBlock);
    MMHeapSmall* second = mpMgr->GetCurrentSmallHeap();
    blocks.insert(blocks.end(), more.begin(), more.end());
    more = FillSmallHeap(second, kBlock);
    MMHeapSmall* third = mpMgr->GetCurrentSmallHeap();
    blocks.insert(blocks.end(), more.begin(), more.end());
    ASSERT_EQ(ChainLength(), 4u);

    // Heap 1 gets a hole too small for the request; the first and second
    // dynamic heaps are emptied; the third, current, holds one block.
    std::vector<void*> kept;
    bool holeInHeap1 = false;
    for (void* p : blocks) {
        if (first->Contains(p) || second->Contains(p) || (!holeInHeap1 && heap1->Contains(p))) {
            holeInHeap1 |= heap1->Contains(p);
            MMHeap<MMNode>::Free(p);
        } else {
            kept.push_back(p);
        }
    }
    EXPECT_EQ(first->GetUsed(), kEmpty);
    EXPECT_EQ(second->GetUsed(), kEmpty);
    ExpectTableExact(*mpMgr);

    // The current heap cannot hold it: heap 1 is passed over, the first
    // dynamic heap serves and becomes current; the next such request goes
    // on to the second.
    void* a = mpMgr->Alloc(kLarge, 16, MEMHEAP_SMALL, 0);
    EXPECT_TRUE(first->Contains(a));
    EXPECT_EQ(mpMgr->GetCurrentSmallHeap(), first);
    void* b = mpMgr->Alloc(kLarge, 16, MEMHEAP_SMALL, 0);
    EXPECT_TRUE(second->Contains(b));
    EXPECT_EQ(mpMgr->GetCurrentSmallHeap(), second);
    EXPECT_EQ(ChainLength(), 4u);
    EXPECT_NE(third, nullptr);
    ExpectTableExact(*mpMgr);

    MMHeap<MMNode>::Free(a);
    MMHeap<MMNode>::Free(b);
    FreeAll(kept);
    // Every empty heap but the current one goes.
    mpMgr->Update();
    EXPECT_EQ(ChainLength(), 2u);
    EXPECT_EQ(heap1->GetNext(), second);
    ExpectTableExact(*mpMgr);
}

class MMSmallHeap0Test : public MMMemoryMgrTest {
protected:
    // Heap 0 too small for one more dynamic small heap once heap 1 fills.
    unsigned HeapBytes() const override { return 0x100000 + 0x8000; }
};

TEST_F(MMSmallHeap0Test, NoRoomForADynamicHeapGivesNull)
{
    std::vector<void*> blocks;
    while (void* p = mpMgr->Alloc(256, 16, MEMHEAP_MAIN, 0))
        blocks.push_back(p);
    EXPECT_EQ(ChainLength(), 1u);
    EXPECT_EQ(mpMgr->GetCurrentSmallHeap(), mpMgr->GetFirstSmallHeap());
    // The last blocks came from heap 0 itself.
    EXPECT_EQ(HeapOf(blocks.back()), MEMHEAP_MAIN);
    FreeAll(blocks);
    EXPECT_EQ(Heap(MEMHEAP_MAIN)->GetUsed(), kEmpty);
}

} // namespace

namespace {

// Heap 1 starts full. Each round the main thread puts one block in the
// current dynamic heap, moves the chain on to a new heap, and hands the
// block to a freeing thread while it runs the tidy; meanwhile other threads
// allocate and free from whatever heap is current. A heap deleted while a
// free is still inside it is touched after it went back to heap 0, which
// the sanitizer reports.
TEST_F(MMMemoryMgrTest, ThreadsAllocateAndFreeWhileTheChainIsTidied)
{
#if defined(__SANITIZE_THREAD__)
    // The race detector slows each round many times over and watches every
    // access: a tenth of the rounds still interleaves tidies with frees.
    constexpr int kRounds = 3000;
#else
    constexpr int kRounds = 30000;
#endif
    constexpr int kWorkers = 2;
    constexpr unsigned kWorkerLive = 32;
    // More than any dynamic heap holds and less than heap 1: moves the chain.
    constexpr unsigned kChainMover = 0x20000;
    std::vector<void*> heap1Fill = FillSmallHeap(mpMgr->GetFirstSmallHeap());

    std::atomic<bool> stop{false};
    std::atomic<void*> handed{nullptr};
    std::atomic<int> freed{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        while (!stop.load()) {
            if (handed.load() == nullptr)
                continue;
            if (void* p = handed.exchange(nullptr)) {
                MMHeap<MMNode>::Free(p);
                freed.fetch_add(1);
            }
        }
    });
    for (int t = 0; t < kWorkers; ++t) {
        threads.emplace_back([&, t] {
            void* live[kWorkerLive] = {};
            uint32_t seed = static_cast<uint32_t>(t + 1);
            while (!stop.load()) {
                seed = seed * 214013u + 2531011u;
                void*& p = live[(seed >> 16) % kWorkerLive];
                MMHeap<MMNode>::Free(p);
                const unsigned size = 16 + (seed >> 20) % 241;
                p = mpMgr->Alloc(size, 16, MEMHEAP_MAIN, 0);
                if (p == nullptr)
                    failures.fetch_add(1);
                else
                    static_cast<uint8_t*>(p)[size - 1] = 1;
            }
            for (void* p : live)
                MMHeap<MMNode>::Free(p);
        });
    }

    // Heap 0 serves no thread here: its use falls only when dynamic heaps
    // go back to it, by a little more than their size each.
    uint64_t returnedToHeap0 = 0;
    auto update = [&] {
        const uint32_t before = Heap(MEMHEAP_MAIN)->GetUsed();
        mpMgr->Update();
        const uint32_t after = Heap(MEMHEAP_MAIN)->GetUsed();
        returnedToHeap0 += after < before ? before - after : 0;
    };
    for (int round = 0; round < kRounds; ++round) {
        void* block = mpMgr->Alloc(16, 16, MEMHEAP_MAIN, 0);
        ASSERT_EQ(HeapOf(block), MEMHEAP_CURRENT);
        MMHeap<MMNode>::Free(mpMgr->Alloc(kChainMover, 16, MEMHEAP_SMALL, 0));
        handed.store(block);
        while (freed.load() != round + 1)
            update();
        update();
    }
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();

    // A request only heap 1 can hold makes it current again, so the tidy
    // can delete every dynamic heap.
    FreeAll(heap1Fill);
    void* big = mpMgr->Alloc(kChainMover, 16, MEMHEAP_SMALL, 0);
    EXPECT_EQ(HeapOf(big), MEMHEAP_SMALL);
    MMHeap<MMNode>::Free(big);
    update();

    EXPECT_EQ(failures.load(), 0);
    // Rounds made dynamic heaps and the tidy gave them back as it went. A
    // worker may add a heap from heap 0 during the same tidy that deletes
    // one, which hides that deletion from this count (on a busy machine a
    // quarter of the rounds was seen), so it asks for a tenth; that every
    // heap is gone is checked exactly below.
    EXPECT_GE(returnedToHeap0 / MMMemoryMgr::kDynamicSmallHeapSize, static_cast<uint64_t>(kRounds) / 10);
    EXPECT_EQ(Heap(MEMHEAP_SMALL)->GetUsed(), kEmpty);
    EXPECT_EQ(ChainLength(), 1u);
    EXPECT_EQ(Heap(MEMHEAP_MAIN)->GetUsed(), kEmpty);
}

} // namespace

} // namespace MMMemoryMgrTest_cpp
