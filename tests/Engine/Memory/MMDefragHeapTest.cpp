/*
 * Exercises a heap that slides movable blocks down into the free space before them while their
 * owners hold handles instead of raw addresses. A move runs as a small state machine: Update picks
 * a block and starts a copy, DoPendingCopy or Update(true) carries it out, the owner's listener is
 * told, and after a number of updates the handle points to the new place. A block that would
 * overlap its destination is copied twice, through a temporary block. The tests stop this sequence
 * at chosen states to free, lock or write the block, then check the data, the used figure and the
 * node layout.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DefragTestFixture.h"

namespace MMDefragHeapTest_cpp {

namespace {

// Adds ways to lay out a fragmented heap and to step a move to its end on one thread, so that a
// test decides when the copy happens relative to the updates.
class MMDefragHeapTest : public DefragTest {
protected:
    // Fills the heap from its start with blocks of the given sizes, then
    // frees those not kept and lets the movable ones move.
    struct Block {
        unsigned size;
        bool keep;
        bool movable;
    };

    // All blocks are allocated before any is freed, so none can land in an earlier gap and they
    // lie in the order given. Handle i belongs to block i, even when freed, and i is also its fill
    // seed. The handles are held by pointer because a node records its owner's address, which must
    // not change when the vector grows. EXPECT is used since ASSERT cannot return from a function
    // with a result.
    std::vector<std::unique_ptr<MMDefrag>> Build(const std::vector<Block>& blocks)
    {
        std::vector<std::unique_ptr<MMDefrag>> handles;
        for (size_t i = 0; i < blocks.size(); ++i) {
            auto handle = std::make_unique<MMDefrag>(0);
            EXPECT_NE(AllocFilled(*handle, blocks[i].size, static_cast<uint8_t>(i)), nullptr);
            handles.push_back(std::move(handle));
        }
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (!blocks[i].keep)
                handles[i]->Free();
            else if (blocks[i].movable)
                handles[i]->SetMovable(true);
        }
        return handles;
    }

    // Lets the worker's part run in step with the updates until the move in
    // progress is over.
    void Settle()
    {
        // The limit of 100 rounds turns a move that never ends into a failure instead of a hang.
        // The ASSERT below leaves only this helper; the calling test goes on.
        for (int i = 0; i < 100 && Heap().GetDefragState() != MMHEAPDEFRAG_IDLE; ++i) {
            Heap().DoPendingCopy();
            Heap().Update(false);
        }
        ASSERT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_IDLE);
    }
};

TEST_F(MMDefragHeapTest, EmptyHeapIsOneFreeBlock)
{
    EXPECT_EQ(Heap().GetType(), MMHeapBC::kTypeDefrag);
    EXPECT_EQ(Heap().GetSize(), kRegionBytes);
    EXPECT_EQ(Heap().GetUsed(), 0u);
    MMDefragNode* node = Heap().GetFirstNode();
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->IsUsed());
    EXPECT_EQ(node->GetSize(), kRegionBytes);
    EXPECT_EQ(node->GetNext(), nullptr);

    MMDefragHeap unaligned(MEMHEAP_NONE);
    // Starting one byte in, 15 bytes end at offset 16, where the first aligned byte would be, so
    // nothing is left. With 48 bytes the range 1 to 49 is trimmed to 16 to 48, which gives 32.
    EXPECT_FALSE(unaligned.Init(mpRegion + 1, 15));
    EXPECT_TRUE(unaligned.Init(mpRegion + 1, 48));
    EXPECT_EQ(unaligned.GetBase(), mpRegion + 16);
    EXPECT_EQ(unaligned.GetSize(), 32u);
}

TEST_F(MMDefragHeapTest, AllocPlacesBlocksAsAskedAndLinksTheOwner)
{
    struct Case {
        unsigned size;
        unsigned align;
        unsigned offset;
    };
    // The last offset is larger than its alignment: 130 leaves 2 over a multiple of 64, so the
    // data must lie 62 bytes past one.
    const Case cases[] = {{1, 16, 0}, {20, 16, 0}, {100, 64, 0}, {300, 256, 0}, {40, 64, 8}, {40, 64, 130}};
    MMDefrag pad;
    // Keeps the start of the heap occupied, so the requests are not served from an address that is
    // already well aligned. Its 4 bytes count as 16.
    ASSERT_NE(pad.Alloc(4, MEMHEAP_NONE, 4), nullptr);
    uint32_t used = 16;
    for (const Case& c : cases) {
        MMDefrag handle;
        auto* data = static_cast<unsigned char*>(Heap().Alloc(handle, c.size, c.align, c.offset));
        ASSERT_NE(data, nullptr) << c.size;
        EXPECT_EQ((reinterpret_cast<uintptr_t>(data) + c.offset) % c.align, 0u) << c.size;
        EXPECT_EQ(handle.GetData(), data);
        ASSERT_NE(handle.GetNode(), nullptr);
        EXPECT_EQ(handle.GetNode()->GetOwner(), &handle);
        EXPECT_EQ(handle.GetNode()->GetAlign(), c.align);
        // Only the rounded size counts as used; a gap skipped for alignment does not. A request of
        // 300 adds 304, whatever its alignment.
        EXPECT_EQ(Heap().GetUsed(), used + ((c.size + 15) & ~15u));
        EXPECT_TRUE(LayoutIsSound());
        handle.Free();
        EXPECT_EQ(handle.GetData(), nullptr);
        EXPECT_EQ(handle.GetNode(), nullptr);
        EXPECT_EQ(Heap().GetUsed(), used);
    }
    pad.Free();
    EXPECT_EQ(Heap().GetUsed(), 0u);
    EXPECT_EQ(Heap().GetFirstNode()->GetSize(), kRegionBytes);
}

TEST_F(MMDefragHeapTest, FreedBlocksMergeWithFreeNeighbours)
{
    const unsigned sizes[] = {64, 128, 64, 256, 32};
    MMDefrag handles[5];
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(AllocFilled(handles[i], sizes[i], 0), nullptr);
    // The order covers the different neighbours: 1 and 3 are freed between used blocks, 2 between
    // two free ones, 0 with a free block only after it, and 4 between the merged block and the
    // rest of the heap.
    for (int i : {1, 3, 2, 0, 4}) {
        handles[i].Free();
        EXPECT_TRUE(LayoutIsSound()) << i;
    }
    EXPECT_EQ(Heap().GetUsed(), 0u);
    EXPECT_EQ(Heap().GetFirstNode()->GetNext(), nullptr);
}

TEST_F(MMDefragHeapTest, AFullHeapOrABadRequestGivesNull)
{
    MMDefrag handle;
    EXPECT_EQ(handle.Alloc(kRegionBytes + 1, MEMHEAP_NONE), nullptr);
    // An alignment that is not a power of two is refused, and so is 0x20000, though it is one. The
    // handle stays without a node and can be used again below.
    EXPECT_EQ(handle.Alloc(16, MEMHEAP_NONE, 3), nullptr);
    EXPECT_EQ(handle.Alloc(16, MEMHEAP_NONE, 0x20000), nullptr);
    EXPECT_EQ(handle.GetNode(), nullptr);

    // One block can take the whole region, so no bytes of it go to headers.
    ASSERT_NE(handle.Alloc(kRegionBytes, MEMHEAP_NONE), nullptr);
    MMDefrag more;
    EXPECT_EQ(more.Alloc(1, MEMHEAP_NONE), nullptr);
    EXPECT_EQ(more.GetData(), nullptr);
    EXPECT_EQ(more.GetNode(), nullptr);
    EXPECT_EQ(Heap().GetUsed(), kRegionBytes);
}

TEST_F(MMDefragHeapTest, ABlockMovesDownIntoTheFreeSpaceBeforeIt)
{
    RecordingListener listener;
    MMDefrag first;
    // The tag of 5 is the wait the listener is offered. Its answer of 0 overrides that, so one
    // Update(true) copies the block and completes the move.
    MMDefrag moved(5, MEMHEAP_COUNT, MEMHEAP_COUNT, &listener);
    ASSERT_NE(AllocFilled(first, 512, 1), nullptr);
    unsigned char* source = AllocFilled(moved, 300, 2);
    ASSERT_NE(source, nullptr);
    unsigned char* start = first.GetData();
    first.Free();
    moved.SetMovable(true);
    listener.Answer(0);

    Heap().Update(true);

    EXPECT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_IDLE);
    EXPECT_EQ(moved.GetData(), start);
    EXPECT_EQ(moved.GetNode()->GetData(), start);
    EXPECT_TRUE(Holds(moved, 300, 2));
    ASSERT_EQ(listener.mMoved.size(), 1u);
    EXPECT_EQ(listener.mMoved[0].mpDst, start);
    EXPECT_EQ(listener.mMoved[0].mpSrc, source);
    // The copy covers the rounded size, 304 for a request of 300.
    EXPECT_EQ(listener.mMoved[0].muiSize, 304u);
    EXPECT_EQ(listener.mMoved[0].muiWait, 5u);
    EXPECT_EQ(Heap().GetUsed(), 304u);
    EXPECT_EQ(LargestFree(), kRegionBytes - 304);
    EXPECT_TRUE(LayoutIsSound());
}

TEST_F(MMDefragHeapTest, ABlockOverlappingItsPlaceMovesThroughATemporaryBlock)
{
    RecordingListener listener;
    MMDefrag gap;
    MMDefrag moved(0, MEMHEAP_COUNT, MEMHEAP_COUNT, &listener);
    MMDefrag pinned;
    // The gap of 32 is smaller than the block of 256, so source and destination share 224 bytes
    // and a direct copy is not possible.
    ASSERT_NE(AllocFilled(gap, 32, 0), nullptr);
    unsigned char* source = AllocFilled(moved, 256, 3);
    ASSERT_NE(AllocFilled(pinned, 64, 4), nullptr);
    unsigned char* start = gap.GetData();
    unsigned char* pinnedAt = pinned.GetData();
    gap.Free();
    moved.SetMovable(true);

    // The result is not a count of blocks moved: it is 1 here, and also 1 in the test below where
    // nothing can move.
    EXPECT_EQ(Compact(), 1);

    EXPECT_EQ(moved.GetData(), start);
    EXPECT_TRUE(Holds(moved, 256, 3));
    EXPECT_EQ(pinned.GetData(), pinnedAt);
    ASSERT_EQ(listener.mMoved.size(), 2u);
    EXPECT_EQ(listener.mMoved[0].mpSrc, source);
    EXPECT_EQ(listener.mMoved[1].mpSrc, listener.mMoved[0].mpDst);
    EXPECT_EQ(listener.mMoved[1].mpDst, start);
    // The temporary block is gone; the 32 bytes now lie between the two.
    EXPECT_EQ(Heap().GetUsed(), 256u + 64u);
    MMDefragNode* after = moved.GetNode()->GetNext();
    EXPECT_FALSE(after->IsUsed());
    EXPECT_EQ(after->GetSize(), 32u);
    EXPECT_TRUE(LayoutIsSound());
}

TEST_F(MMDefragHeapTest, CompactionGathersTheFreeSpaceAndKeepsEveryBlock)
{
    constexpr int kCount = 60;
    std::vector<Block> blocks;
    // Every even block is freed, which leaves holes of 1008 bytes between the kept ones: much free
    // space in total, but no piece that can hold 32 KiB.
    for (int i = 0; i < kCount; ++i)
        blocks.push_back({1000, i % 2 == 1, true});
    auto handles = Build(blocks);
    EXPECT_LT(LargestFree(), 8u * 1024);
    MMDefrag big;
    EXPECT_EQ(big.Alloc(32 * 1024, MEMHEAP_NONE), nullptr);

    EXPECT_GT(Compact(), 0);

    for (int i = 1; i < kCount; i += 2)
        EXPECT_TRUE(Holds(*handles[i], 1000, static_cast<uint8_t>(i))) << i;
    // The 30 kept blocks take 1008 bytes each; all the rest must have become one free block.
    EXPECT_EQ(LargestFree(), kRegionBytes - 30u * 1008);
    EXPECT_TRUE(LayoutIsSound());
    EXPECT_NE(big.Alloc(32 * 1024, MEMHEAP_NONE), nullptr);
}

TEST_F(MMDefragHeapTest, ABlockThatMayNotMoveStaysPut)
{
    // The movable block would fit exactly in the 64 free bytes at the start, but the pinned one
    // lies between. A block moves only into free space directly before it and does not jump over
    // others.
    auto handles = Build({{64, false, false}, {128, true, false}, {64, true, true}});
    unsigned char* pinned = handles[1]->GetData();
    unsigned char* movable = handles[2]->GetData();

    EXPECT_EQ(Compact(), 1);

    EXPECT_EQ(handles[1]->GetData(), pinned);
    EXPECT_EQ(handles[2]->GetData(), movable);
}

TEST_F(MMDefragHeapTest, TheOwnersAnswerOrItsTagSetsTheUpdatesToWait)
{
    struct Case {
        uint8_t tag;
        bool answer;
        uint32_t wait;
    };
    // An answer of 2 beats a tag of 0, a tag of 1 counts when there is no answer, and an answer of
    // 0 beats a tag of 3.
    for (const Case c : {Case{0, true, 2}, Case{1, false, 0}, Case{3, true, 0}}) {
        RecordingListener listener;
        if (c.answer)
            listener.Answer(c.wait);
        const uint32_t wait = c.answer ? c.wait : c.tag;
        MMDefrag gap;
        MMDefrag moved(c.tag, MEMHEAP_COUNT, MEMHEAP_COUNT, &listener);
        ASSERT_NE(AllocFilled(gap, 128, 0), nullptr);
        unsigned char* source = AllocFilled(moved, 64, 9);
        gap.Free();
        moved.SetMovable(true);

        // This update makes the copy and tells the owner. With a wait of 2, the state is still
        // FINAL_DONE after it and after the next one, and the third update completes the move;
        // until then the handle keeps the old address.
        Heap().Update(true);
        for (uint32_t i = 1; i < wait; ++i) {
            EXPECT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_FINAL_DONE) << int(c.tag);
            EXPECT_EQ(moved.GetData(), source);
            Heap().Update(true);
        }
        if (wait != 0)
            Heap().Update(true);
        EXPECT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_IDLE) << int(c.tag);
        EXPECT_NE(moved.GetData(), source);
        EXPECT_TRUE(Holds(moved, 64, 9));
        moved.Free();
        EXPECT_EQ(Heap().GetUsed(), 0u);
    }
}

// The two kinds of move, stopped while the copy is outstanding.
struct MoveLayout {
    const char* name;
    unsigned gap;
    MMHeapDefragStates_e copying;
};
// The block that moves is 256 bytes in the tests that use these layouts, so it fits in a gap of
// 512 but overlaps its destination with a gap of 32.
const MoveLayout kMoveLayouts[] = {
    {"in place", 512, MMHEAPDEFRAG_COPY_FINAL},
    {"through a temporary block", 32, MMHEAPDEFRAG_COPY_TEMP},
};

TEST_F(MMDefragHeapTest, FreeingTheMovingBlockDuringACopyAbandonsTheMove)
{
    for (const MoveLayout& layout : kMoveLayouts) {
        auto handles = Build({{layout.gap, false, false}, {256, true, true}, {64, true, false}});
        const uint32_t pinnedUsed = 64;
        Heap().Update(false);
        ASSERT_EQ(Heap().GetDefragState(), layout.copying) << layout.name;

        // The copy may still be running on a worker, so the state must not change yet. The memory
        // is released by the first update after the copy has ended.
        handles[1]->Free();
        EXPECT_EQ(Heap().GetDefragState(), layout.copying) << layout.name;
        EXPECT_TRUE(Heap().DoPendingCopy());
        Heap().Update(false);

        EXPECT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_IDLE) << layout.name;
        EXPECT_EQ(Heap().GetUsed(), pinnedUsed) << layout.name;
        EXPECT_TRUE(LayoutIsSound()) << layout.name;
        handles[2]->Free();
        EXPECT_EQ(Heap().GetFirstNode()->GetSize(), kRegionBytes) << layout.name;
    }
}

TEST_F(MMDefragHeapTest, SpaceTheFinalCopyWritesIntoIsNotGivenOutBeforeTheCopyEnds)
{
    auto handles = Build({{32, false, false}, {256, true, true}, {64, true, false}});
    unsigned char* finalPlace = Heap().GetBase();
    Heap().Update(false);
    // The first copy, into the temporary block, ends here; the next update starts the second one,
    // whose destination is the start of the heap.
    ASSERT_TRUE(Heap().DoPendingCopy());
    Heap().Update(false);
    ASSERT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_COPY_FINAL);
    handles[1]->Free();

    MMDefrag other;
    // The start of the heap would suit this request now that the block is freed, but the
    // outstanding copy would then overwrite the new data.
    ASSERT_NE(AllocFilled(other, 256, 40), nullptr);
    EXPECT_NE(other.GetData(), finalPlace);
    ASSERT_TRUE(Heap().DoPendingCopy());
    Heap().Update(false);

    EXPECT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_IDLE);
    EXPECT_TRUE(Holds(other, 256, 40));
    EXPECT_TRUE(LayoutIsSound());
}

TEST_F(MMDefragHeapTest, FreeingTheMovingBlockWhileTheOwnerIsToldCancelsAtOnce)
{
    for (const MoveLayout& layout : kMoveLayouts) {
        RecordingListener listener;
        // A wait of 5 holds the move in the state after the copy, where no copy is outstanding.
        // Free can therefore release everything itself, without another update.
        listener.Answer(5);
        auto handles = Build({{layout.gap, false, false}, {256, true, true}, {64, true, false}});
        handles[1]->SetListener(&listener);
        Heap().Update(true);
        // Relies on the order of the enumeration: each copying state is directly followed by the
        // state that waits for the owner.
        ASSERT_EQ(Heap().GetDefragState(), layout.copying + 1) << layout.name;

        handles[1]->Free();

        EXPECT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_IDLE) << layout.name;
        EXPECT_EQ(Heap().GetUsed(), 64u) << layout.name;
        EXPECT_TRUE(LayoutIsSound()) << layout.name;
        // A heap-0 temporary block would show here too.
        handles[2]->Free();
        EXPECT_EQ(Heap().GetFirstNode()->GetSize(), kRegionBytes) << layout.name;
    }
}

TEST_F(MMDefragHeapTest, AnOwnerThatTouchesTheDataDuringACopyMakesItStartAgain)
{
    for (const MoveLayout& layout : kMoveLayouts) {
        auto handles = Build({{layout.gap, false, false}, {256, true, true}, {64, true, false}});
        MMDefrag& moved = *handles[1];
        unsigned char* source = moved.GetData();
        Heap().Update(false);
        // The copy is finished, but no update has seen it yet, so the handle still points to the
        // source.
        ASSERT_TRUE(Heap().DoPendingCopy()) << layout.name;

        // Written after the copy was made: the copy must be made again.
        unsigned char* data = moved.Lock();
        data[0] = 0xAB;
        moved.Unlock();
        Heap().Update(false);
        EXPECT_EQ(Heap().GetDefragState(), layout.copying) << layout.name;
        EXPECT_EQ(moved.GetData(), source) << layout.name;

        Settle();
        EXPECT_NE(moved.GetData(), source) << layout.name;
        EXPECT_EQ(moved.GetData()[0], 0xAB) << layout.name;
        // Puts the first byte back to what seed 1 gives, so that Holds can check the other 255
        // bytes. A plain write is enough here because no move is in progress.
        moved.GetData()[0] = 1;
        EXPECT_TRUE(Holds(moved, 256, 1)) << layout.name;
        EXPECT_TRUE(LayoutIsSound()) << layout.name;
    }
}

TEST_F(MMDefragHeapTest, AnOwnerThatTouchesTheDataWhileWaitingMakesTheCopyStartAgain)
{
    RecordingListener listener;
    listener.Answer(1);
    auto handles = Build({{512, false, false}, {256, true, true}});
    MMDefrag& moved = *handles[1];
    moved.SetListener(&listener);
    unsigned char* source = moved.GetData();
    Heap().Update(true);
    ASSERT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_FINAL_DONE);

    moved.Lock()[5] = 0xCD;
    moved.Unlock();
    // Update(false) starts the copy again but does not carry it out, so the state can be seen
    // before the next update copies.
    Heap().Update(false);
    EXPECT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_COPY_FINAL);
    EXPECT_EQ(moved.GetData(), source);

    // The first of these updates makes the second copy and tells the owner again; the second ends
    // the wait of 1. That is why the listener has two records.
    Heap().Update(true);
    Heap().Update(true);
    EXPECT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_IDLE);
    EXPECT_NE(moved.GetData(), source);
    EXPECT_EQ(moved.GetData()[5], 0xCD);
    EXPECT_EQ(listener.mMoved.size(), 2u);
}

TEST_F(MMDefragHeapTest, ABlockItsOwnerHoldsIsNotMoved)
{
    auto handles = Build({{512, false, false}, {256, true, true}});
    MMDefrag& moved = *handles[1];
    // The lock is held across the update, so the heap must not even start a move; the address the
    // owner has stays valid until Unlock.
    unsigned char* held = moved.Lock();

    Heap().Update(true);
    EXPECT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_IDLE);
    EXPECT_EQ(moved.GetData(), held);

    moved.Unlock();
    Heap().Update(true);
    EXPECT_NE(moved.GetData(), held);
    EXPECT_TRUE(Holds(moved, 256, 1));
}

TEST_F(MMDefragHeapTest, TheBlockToMoveIsTheOneWhoseMoveJoinsFreeSpaceSoonest)
{
    // Free gaps too small for the blocks after them, so every move goes
    // through a temporary block; a pinned block ends each layout.
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        size_t expected;
    };
    // The expected index counts the freed blocks too. In the first layout, block 4 stands alone
    // between gaps, while blocks 1 and 2 form a run of two. In the second, blocks 1 to 3 form a
    // run of three and blocks 5 and 6 a run of two, so the first of the shorter run is taken.
    const Case cases[] = {
        // The block between two free ones goes first, though another comes
        // before it with more free space around it.
        {"run of one",
         {{32, false, false},
          {256, true, true},
          {64, true, true},
          {32, false, false},
          {256, true, true},
          {16, false, false},
          {64, true, false}},
         4},
        // Otherwise the shortest run of used blocks wins over the lower address.
        {"shortest run",
         {{32, false, false},
          {256, true, true},
          {64, true, true},
          {64, true, true},
          {32, false, false},
          {256, true, true},
          {64, true, true},
          {32, false, false},
          {64, true, false}},
         5},
    };
    for (const Case& c : cases) {
        auto handles = Build(c.blocks);
        unsigned char* before = handles[c.expected]->GetData();
        RecordingListener listener;
        // Only the expected block has a listener, so a record of a copy shows that this block was
        // chosen and not another.
        handles[c.expected]->SetListener(&listener);
        Heap().Update(false);
        ASSERT_EQ(Heap().GetDefragState(), MMHEAPDEFRAG_COPY_TEMP) << c.name;
        Heap().DoPendingCopy();
        Heap().Update(false);
        ASSERT_EQ(listener.mMoved.size(), 1u) << c.name;
        EXPECT_EQ(listener.mMoved[0].mpSrc, before) << c.name;
        Settle();
        // Frees the blocks while the listener, declared after the handles, still exists, and
        // leaves the heap empty for the next layout.
        handles.clear();
        EXPECT_EQ(Heap().GetUsed(), 0u) << c.name;
    }
}

TEST_F(MMDefragHeapTest, OwnersOnOtherThreadsAndACopyWorkerThreadKeepTheData)
{
    constexpr int kCount = 24;
    std::vector<Block> blocks;
    for (int i = 0; i < kCount; ++i)
        blocks.push_back({512, i % 2 == 1, true});
    auto handles = Build(blocks);

    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop.load()) {
            if (!Heap().DoPendingCopy())
                nn::os::Thread::Yield();
        }
    });
    // Each owner reads its block now and then, as a user of the data would,
    // while the heap moves the blocks.
    std::vector<std::thread> owners;
    std::atomic<int> running{0};
    std::atomic<int> mismatches{0};
    for (int i = 1; i < kCount; i += 6) {
        // Counted before the thread starts, so that zero can only mean that the owners have
        // finished. The index is captured by value because the loop goes on changing it.
        ++running;
        owners.emplace_back([&, i] {
            for (int n = 0; n < 200; ++n) {
                const unsigned char* data = handles[i]->Lock();
                // The fill pattern puts seed + 70 at offset 10, and the seed is the block's index.
                // A wrong value means that the data was read from a place the copy had not filled
                // or had already left.
                if (data[10] != static_cast<uint8_t>(i + 70))
                    ++mismatches;
                handles[i]->Unlock();
                nn::os::Thread::Yield();
            }
            --running;
        });
    }
    // Twelve blocks of 512 bytes are kept, so the last one ends up 11 * 512 = 5632 bytes from the
    // start. Blocks keep their order, so it can be there only when the eleven before it are packed
    // tightly.
    unsigned char* const target = Heap().GetBase() + (kCount / 2 - 1) * 512;
    // Bounded by time, not by a count of passes: on a loaded machine the
    // owners may need many passes of this loop to finish their reads.
    constexpr auto kPatience = std::chrono::seconds(60);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    bool settled = false;
    while (!settled && std::chrono::steady_clock::now() < deadline) {
        // Passing false leaves every copy to the worker thread, so updates, copies and locks
        // really overlap.
        Heap().Update(false);
        settled = running.load() == 0 && Heap().GetDefragState() == MMHEAPDEFRAG_IDLE &&
                  handles[kCount - 1]->GetData() == target;
        nn::os::Thread::Yield();
    }
    for (std::thread& owner : owners)
        owner.join();
    // The worker is stopped only after the loop and the owners have ended, since no move could
    // complete without it. It is joined before the data is checked, so no copy can run during the
    // checks.
    stop = true;
    worker.join();

    EXPECT_TRUE(settled);
    EXPECT_EQ(mismatches.load(), 0);
    for (int i = 1; i < kCount; i += 2)
        EXPECT_TRUE(Holds(*handles[i], 512, static_cast<uint8_t>(i))) << i;
    EXPECT_TRUE(LayoutIsSound());
}

} // namespace

} // namespace MMDefragHeapTest_cpp
