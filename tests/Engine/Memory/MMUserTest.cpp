/*
 * Checks how an MMDefrag handle gets its block: from the defragmenting heap, from an ordinary
 * heap, or through its two fallbacks when the first choice fails. Most fallback tests fill the
 * defragmenting heap with one handle, then allocate with a second one and read from a
 * RecordingListener which heaps were offered and in what order. The MEMHEAP_FAIL slot of the
 * manager's table serves as a place for extra heaps, and it has to be emptied before such a heap
 * goes away.
 */
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "DefragTestFixture.h"
#include "Engine/Memory/MMAutoPushHeap.h"

namespace MMUserTest_cpp {

namespace {

// A heap of the type that fallbacks pass over.
class TypeTwoHeap : public MMHeapDefault {
public:
    TypeTwoHeap() : MMHeapDefault(MEMHEAP_FAIL) { mucType = 2; }
};

class MMUserTest : public DefragTest {
protected:
    void TearDown() override
    {
        // A test that stops at a failed ASSERT leaves its own heap in this slot, so the slot is
        // cleared before the base class tears the manager down.
        HeapTableAccess::Set(*mpMgr, MEMHEAP_FAIL, nullptr);
        DefragTest::TearDown();
    }

    // Fills the defragmenting heap, so that every request on it fails.
    void FillHeap(MMDefrag& filler) { ASSERT_NE(filler.Alloc(kRegionBytes, MEMHEAP_NONE), nullptr); }

    // Turns the records into heap numbers, with -1 for a record whose mucRetry is 0, meaning that
    // no heap is left to try. A chain that offers main, then device, then gives up reads {0, 2,
    // -1}.
    static std::vector<int> Offered(const RecordingListener& listener)
    {
        std::vector<int> heaps;
        for (const MMDefragAllocFailed& record : listener.mFailed)
            heaps.push_back(record.mucRetry != 0 ? record.mucHeap : -1);
        return heaps;
    }
};

TEST_F(MMUserTest, OnAnOrdinaryHeapTheBlockHasNoNodeAndAllocReplacesIt)
{
    MMDefrag handle;
    const uint32_t before = Heap(MEMHEAP_MAIN)->GetUsed();
    void* first = handle.Alloc(1000, MEMHEAP_MAIN);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(HeapOf(first), MEMHEAP_MAIN);
    EXPECT_EQ(handle.GetNode(), nullptr);
    EXPECT_EQ(handle.GetData(), first);

    // The handle still holds the first block here. One Free brings the use back to its old value
    // only if this call has released the 1000 bytes itself.
    ASSERT_NE(handle.Alloc(2000, MEMHEAP_MAIN), nullptr);
    handle.Free();
    EXPECT_EQ(Heap(MEMHEAP_MAIN)->GetUsed(), before);
    EXPECT_EQ(handle.GetData(), nullptr);
}

TEST_F(MMUserTest, TheCurrentHeapMayBeTheDefragmentingOne)
{
    MMAutoPushHeap push(MEMHEAP_NONE);
    MMDefrag handle;
    // MEMHEAP_CURRENT resolves to the pushed heap, and the node shows that the block came from the
    // defragmenting one.
    ASSERT_NE(handle.Alloc(64, MEMHEAP_CURRENT), nullptr);
    ASSERT_NE(handle.GetNode(), nullptr);
    EXPECT_EQ(handle.GetNode()->GetHeap(), &Heap());
}

TEST_F(MMUserTest, FallbacksAreOfferedFirstThenSecondThenNothing)
{
    struct Case {
        unsigned size;
        MemoryHeaps_e lands;
        std::vector<int> offered;
    };
    // 4 KiB fits in the main heap, 8 MiB only in the device heap, and 64 MiB in neither, so the
    // last chain ends with -1.
    const Case cases[] = {
        {0x1000, MEMHEAP_MAIN, {0}},
        {0x800000, MEMHEAP_DEVICE, {0, 2}},
        {0x4000000, MEMHEAP_NONE, {0, 2, -1}},
    };
    // Must outlive the loop: its block keeps the defragmenting heap full, which forces each
    // request below into the fallbacks.
    MMDefrag filler;
    FillHeap(filler);
    for (const Case& c : cases) {
        RecordingListener listener;
        MMDefrag handle(0, MEMHEAP_MAIN, MEMHEAP_DEVICE, &listener);
        void* data = handle.Alloc(c.size, MEMHEAP_NONE);
        EXPECT_EQ(Offered(listener), c.offered) << c.size;
        EXPECT_EQ(handle.GetNode(), nullptr) << c.size;
        if (c.lands == MEMHEAP_NONE) {
            EXPECT_EQ(data, nullptr);
            continue;
        }
        ASSERT_NE(data, nullptr) << c.size;
        EXPECT_EQ(HeapOf(data), c.lands) << c.size;
        EXPECT_EQ(listener.mFailed[0].muiSize, c.size);
        // A new request offers the chain again.
        listener.mFailed.clear();
        ASSERT_NE(handle.Alloc(c.size, MEMHEAP_NONE), nullptr);
        EXPECT_EQ(Offered(listener), c.offered) << c.size;
    }
}

TEST_F(MMUserTest, AFallbackOfTypeTwoIsPassedOver)
{
    auto* block = static_cast<uint8_t*>(mpMgr->Alloc(0x20000, 16, MEMHEAP_MAIN, 0));
    ASSERT_NE(block, nullptr);
    // The heap object lives at the start of the block it manages. The first 0x1000 bytes are set
    // aside for it, and the remaining 0x1F000 are its region.
    TypeTwoHeap* typeTwo = new (block) TypeTwoHeap;
    ASSERT_TRUE(typeTwo->Init(block + 0x1000, 0x1F000));
    HeapTableAccess::Set(*mpMgr, MEMHEAP_FAIL, typeTwo);
    MMDefrag filler;
    FillHeap(filler);

    RecordingListener listener;
    MMDefrag handle(0, MEMHEAP_FAIL, MEMHEAP_MAIN, &listener);
    void* data = handle.Alloc(1000, MEMHEAP_NONE);

    ASSERT_NE(data, nullptr);
    // The type 2 heap is still offered to the listener; it is passed over only when the block is
    // to be taken.
    EXPECT_EQ(Offered(listener), (std::vector<int>{MEMHEAP_FAIL, MEMHEAP_MAIN}));
    EXPECT_FALSE(typeTwo->Contains(data));
    EXPECT_EQ(HeapOf(data), MEMHEAP_MAIN);
    handle.Free();
    // The table must let go of the heap before its destructor runs, which is called by hand
    // because of the placement new.
    HeapTableAccess::Set(*mpMgr, MEMHEAP_FAIL, nullptr);
    typeTwo->~TypeTwoHeap();
}

TEST_F(MMUserTest, ADefragmentingFallbackIsTriedWithItsOwnFallbacks)
{
    auto* region = static_cast<uint8_t*>(mpMgr->Alloc(0x1000, 16, MEMHEAP_MAIN, 0));
    ASSERT_NE(region, nullptr);
    MMDefragHeap second(MEMHEAP_FAIL);
    ASSERT_TRUE(second.Init(region, 0x1000));
    HeapTableAccess::Set(*mpMgr, MEMHEAP_FAIL, &second);
    MMDefrag filler;
    FillHeap(filler);

    // The heap itself as first fallback is not tried twice.
    for (MemoryHeaps_e first : {MEMHEAP_FAIL, MEMHEAP_NONE}) {
        RecordingListener listener;
        // In the first round both fallbacks name the second heap. In the other round the first
        // fallback is the full heap that has just failed, so the second must serve.
        MMDefrag handle(0, first, MEMHEAP_FAIL, &listener);
        void* data = handle.Alloc(256, MEMHEAP_NONE);
        ASSERT_NE(data, nullptr);
        ASSERT_NE(handle.GetNode(), nullptr);
        // Unlike a block from an ordinary fallback, this one has a node, and the node belongs to
        // the heap that served it.
        EXPECT_EQ(handle.GetNode()->GetHeap(), &second);
        EXPECT_TRUE(second.Contains(data));

        // Too big for both: the chain ends with nothing.
        listener.mFailed.clear();
        EXPECT_EQ(handle.Alloc(0x2000, MEMHEAP_NONE), nullptr);
        EXPECT_EQ(Offered(listener).back(), -1);
        // The failed request has still given up the handle's earlier 256-byte block.
        EXPECT_EQ(second.GetUsed(), 0u);
    }
    HeapTableAccess::Set(*mpMgr, MEMHEAP_FAIL, nullptr);
}

TEST_F(MMUserTest, TheListenerMayRefuseTheOfferedHeap)
{
    class Refusing : public MMDefragListener {
    public:
        // Clearing mucRetry in the record turns the offer down. The main heap could hold the 64
        // bytes, so the null result comes from the refusal.
        void AllocFailed(MMDefragAllocFailed& record) override { record.mucRetry = 0; }
    } refusing;
    MMDefrag filler;
    FillHeap(filler);
    MMDefrag handle(0, MEMHEAP_MAIN, MEMHEAP_COUNT, &refusing);
    EXPECT_EQ(handle.Alloc(64, MEMHEAP_NONE), nullptr);
}

TEST_F(MMUserTest, TheHeapCannotTakeTheDataWhileTheOwnerHoldsIt)
{
    MMDefrag handle(7, MEMHEAP_DEVICE, MEMHEAP_MAIN);
    EXPECT_EQ(handle.GetTag(), 7);
    EXPECT_EQ(handle.GetFallbackHeap(false), MEMHEAP_DEVICE);
    EXPECT_EQ(handle.GetFallbackHeap(true), MEMHEAP_MAIN);
    EXPECT_NE(handle.GetFlags() & MMDefrag::kFlagFree, 0u);
    EXPECT_EQ(handle.GetFlags() & MMDefrag::kFlagMovable, 0u);

    handle.Lock();
    EXPECT_EQ(handle.GetAccessCount(), 1u);
    EXPECT_FALSE(handle.TryLockData());
    handle.Unlock();
    EXPECT_TRUE(handle.TryLockData());
    // The two locks weigh differently in the one count: the owner's Lock adds 1, while TryLockData
    // succeeds only at 0 and leaves 2.
    EXPECT_EQ(handle.GetAccessCount(), 2u);
    handle.UnlockData();

    handle.SetMovable(true);
    EXPECT_NE(handle.GetFlags() & MMDefrag::kFlagMovable, 0u);
    EXPECT_EQ(handle.GetTag(), 7);
}

} // namespace

} // namespace MMUserTest_cpp
