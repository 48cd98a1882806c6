#include <atomic>
#include <barrier>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Debug/BUPoison.h"
#include "Engine/Memory/MMHeapSmall.h"
#include "Engine/Memory/MMHeapThreadCache.h"
#include "MemoryTestFixture.h"

namespace MMHeapThreadCacheTest_cpp {

namespace {

constexpr uint32_t kEmpty = 256;

uint32_t Round16(uint32_t n)
{
    return (n + 15u) & ~15u;
}

// A thread that runs one job, then waits for its release before it ends:
// what it kept stays kept until then.
class ParkedThread {
public:
    explicit ParkedThread(std::function<void()> job)
        : mThread([this, job] {
              job();
              std::unique_lock lock(mMutex);
              mbDone = true;
              mChanged.notify_all();
              mChanged.wait(lock, [this] { return mbReleased; });
              if (mAfter)
                  mAfter();
          })
    {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mbDone; });
    }
    ~ParkedThread() { Release(); }

    // Lets the thread end, running after first on it.
    void Release(std::function<void()> after = {})
    {
        if (!mThread.joinable())
            return;
        {
            std::lock_guard lock(mMutex);
            mAfter = std::move(after);
            mbReleased = true;
        }
        mChanged.notify_all();
        mThread.join();
    }

private:
    std::mutex mMutex; // guards the flags and mAfter
    std::condition_variable mChanged;
    bool mbDone = false;
    bool mbReleased = false;
    std::function<void()> mAfter;
    std::thread mThread;
};

class MMHeapThreadCacheTest : public MemoryTest {
protected:
    void TearDown() override
    {
        // Nothing of this manager stays kept by the test's thread.
        MMHeapThreadCache::FlushOwn();
        MemoryTest::TearDown();
    }

    void* Alloc(unsigned size, unsigned align = 16, unsigned offset = 0)
    {
        return mpMgr->Alloc(size, align, MEMHEAP_MAIN, offset);
    }

    // Fills heap 1 with blocks of size bytes until a dynamic heap becomes
    // current: inHeap1 gets heap 1's blocks, and the block that made the
    // new heap is returned.
    void* FillHeap1(unsigned size, std::vector<void*>& inHeap1)
    {
        MMHeapSmall* heap1 = mpMgr->GetFirstSmallHeap();
        while (mpMgr->GetCurrentSmallHeap() == heap1)
            inHeap1.push_back(Alloc(size));
        void* inDynamic = inHeap1.back();
        inHeap1.pop_back();
        return inDynamic;
    }

    size_t ChainLength() const
    {
        size_t n = 0;
        for (MMHeapSmall* h = mpMgr->GetFirstSmallHeap(); h != nullptr; h = h->GetNext())
            ++n;
        return n;
    }

    // What a heap's counter must read from its blocks alone: 16 bytes per
    // header in its region, and each used block's size rounded up to 16.
    // freeBlocks: the free blocks found, other than the list heads.
    BU_NO_ASAN static uint32_t UsedByWalk(const MMHeapBC& heapBase, uint32_t& freeBlocks)
    {
        const auto& heap = static_cast<const MMHeapSmall&>(heapBase);
        uint32_t used = 0;
        freeBlocks = 0;
        const uintptr_t end = reinterpret_cast<uintptr_t>(heap.GetBase()) + heap.GetSize();
        for (MMNode* node = heap.GetFirstNode(); node != nullptr && reinterpret_cast<uintptr_t>(node) < end;
             node = node->GetNextNode()) {
            used += MMNode::kHeaderSize;
            if (node->IsUsed())
                used += Round16(node->GetSize());
            else if (node->GetSize() != 0)
                ++freeBlocks;
        }
        return used;
    }

    // Every heap of the chain: its counter agrees with its blocks.
    void ExpectChainCountersExact()
    {
        for (MMHeapSmall* h = mpMgr->GetFirstSmallHeap(); h != nullptr; h = h->GetNext()) {
            uint32_t freeBlocks = 0;
            EXPECT_EQ(h->GetUsedCounter(), UsedByWalk(*h, freeBlocks)) << h;
        }
    }
};

BU_NO_ASAN uint32_t HeaderSize(void* data)
{
    return MMNode::FromData(data)->GetSize();
}

BU_NO_ASAN MMHeap<MMNode>* HeaderHeap(void* data)
{
    return MMNode::FromData(data)->GetHeap();
}

// A kept block serves a request its size holds within the same 16 bytes,
// its header untouched: the heap counts the same rounded size either way.
TEST_F(MMHeapThreadCacheTest, AFreedBlockServesTheNextRequestOfItsSixteenBytesThatItHoldsUntouched)
{
    MMHeapBC* heap1 = Heap(MEMHEAP_SMALL);
    void* p = Alloc(40);
    ASSERT_NE(p, nullptr);
    const uint32_t used = heap1->GetUsedCounter();
    MMHeap<MMNode>::Free(p);
    // Kept: still in use for its heap.
    EXPECT_EQ(MMHeapThreadCache::CountKept(), 1u);
    EXPECT_EQ(heap1->GetUsedCounter(), used);

    // Larger, or of other 16 bytes: not served by it.
    void* larger = Alloc(48);
    void* smaller = Alloc(32);
    EXPECT_NE(larger, p);
    EXPECT_NE(smaller, p);
    EXPECT_EQ(MMHeapThreadCache::CountKept(), 1u);
    void* again = Alloc(36);
    EXPECT_EQ(again, p);
    EXPECT_EQ(MMHeapThreadCache::CountKept(), 0u);
    EXPECT_EQ(HeaderSize(again), 40u);
    EXPECT_EQ(HeaderHeap(again), static_cast<MMHeap<MMNode>*>(static_cast<MMHeapSmall*>(heap1)));
    EXPECT_EQ(heap1->GetUsedCounter(), used + Round16(48) + Round16(32) + 2 * MMNode::kHeaderSize);
    MMHeap<MMNode>::Free(again);
    MMHeap<MMNode>::Free(larger);
    MMHeap<MMNode>::Free(smaller);
    EXPECT_EQ(heap1->GetUsed(), kEmpty);
    EXPECT_EQ(MMHeapThreadCache::CountKept(), 0u);
}

// A kept block of heap 1 serves while a later heap is current and has
// room, which the chain would have given the request to; the current heap
// stays. Once the block is back in heap 1, the chain's order holds again.
TEST_F(MMHeapThreadCacheTest, AKeptBlockServesWhereverItsHeapStandsAndLeavesTheCurrentHeap)
{
    MMHeapSmall* heap1 = mpMgr->GetFirstSmallHeap();
    std::vector<void*> inHeap1;
    void* inDynamic = FillHeap1(48, inHeap1);
    MMHeapSmall* dynamic = mpMgr->GetCurrentSmallHeap();
    ASSERT_TRUE(dynamic->IsDynamic());
    const uint32_t dynamicUsed = dynamic->GetUsedCounter();

    void* p = inHeap1.front();
    MMHeap<MMNode>::Free(p);
    ASSERT_EQ(MMHeapThreadCache::CountKept(), 1u);
    EXPECT_EQ(Alloc(48), p);
    EXPECT_EQ(mpMgr->GetCurrentSmallHeap(), dynamic);
    EXPECT_EQ(dynamic->GetUsedCounter(), dynamicUsed);

    MMHeap<MMNode>::Free(p);
    MMHeapThreadCache::FlushOwn();
    void* q = Alloc(48);
    EXPECT_TRUE(dynamic->Contains(q));
    EXPECT_EQ(mpMgr->GetCurrentSmallHeap(), dynamic);
    MMHeap<MMNode>::Free(q);
    MMHeap<MMNode>::Free(inDynamic);
    for (void* block : inHeap1) {
        if (block != p)
            MMHeap<MMNode>::Free(block);
    }
    MMHeapThreadCache::FlushOwn();
    EXPECT_EQ(heap1->GetUsed(), kEmpty);
}

// Which frees are kept, and which requests a kept block serves.
TEST_F(MMHeapThreadCacheTest, OnlySmallChainBlocksAreKeptAndOnlyForRequestsTheyFit)
{
    struct Case {
        const char* what;
        unsigned size;
        unsigned align;
        unsigned offset;
        MemoryHeaps_e heap;
        bool kept;
    };
    const Case cases[] = {
        {"small on heap 0", 48, 16, 0, MEMHEAP_MAIN, true},
        {"small on heap 1", 48, 16, 0, MEMHEAP_SMALL, true},
        {"largest small", 256, 16, 0, MEMHEAP_MAIN, true},
        {"64-aligned", 64, 64, 0, MEMHEAP_MAIN, true},
        {"257 bytes: heap 0", 257, 16, 0, MEMHEAP_MAIN, false},
        {"large on heap 1", 300, 16, 0, MEMHEAP_SMALL, false},
        {"data off 16 bytes", 48, 16, 8, MEMHEAP_MAIN, false},
        {"device memory", 48, 16, 0, MEMHEAP_DEVICE, false},
        {"empty", 0, 16, 0, MEMHEAP_MAIN, false},
        {"smaller than the kept mark", 4, 16, 0, MEMHEAP_MAIN, false},
    };
    for (const Case& c : cases) {
        void* p = mpMgr->Alloc(c.size, c.align, c.heap, c.offset);
        ASSERT_NE(p, nullptr) << c.what;
        MMHeap<MMNode>::Free(p);
        EXPECT_EQ(MMHeapThreadCache::CountKept(), c.kept ? 1u : 0u) << c.what;
        MMHeapThreadCache::FlushOwn();
    }

    // A kept block serves alignments up to 16 only, and no offset that
    // would move its data.
    void* p = Alloc(64);
    MMHeap<MMNode>::Free(p);
    EXPECT_NE(Alloc(64, 32), p);
    EXPECT_NE(Alloc(64, 16, 4), p);
    EXPECT_EQ(mpMgr->Alloc(64, 16, MEMHEAP_DEVICE, 0) == p, false);
    EXPECT_EQ(Alloc(64, 8), p);
}

// The first word of a kept (and poisoned) block.
BU_NO_ASAN uint64_t ReadKeptWord(const void* data)
{
    return *static_cast<const volatile uint64_t*>(data);
}

// A second free of a block the thread keeps must not keep it twice (it
// would then be handed out twice): checks stop the program, release
// builds ignore the second free as the heap does. Data that reads as the
// mark (a caller's, possibly read from outside) does not stop a keep, and
// a block that went back to its heap carries no mark.
TEST_F(MMHeapThreadCacheTest, ASecondFreeOfAKeptBlockIsRefused)
{
    void* p = Alloc(48);
    MMHeap<MMNode>::Free(p);
    ASSERT_EQ(MMHeapThreadCache::CountKept(), 1u);
#if BU_ASSERTS
    EXPECT_DEATH(MMHeap<MMNode>::Free(p), "a block freed twice");
#endif
    const uint64_t mark = ReadKeptWord(p);
    EXPECT_NE(mark, 0u);

    void* q = Alloc(48);
    ASSERT_EQ(q, p);
    std::memcpy(q, &mark, sizeof(mark));
    MMHeap<MMNode>::Free(q);
    EXPECT_EQ(MMHeapThreadCache::CountKept(), 1u);

    // Back to its heap, handed out by the heap and freed untouched: kept.
    MMHeapThreadCache::FlushOwn();
    ASSERT_EQ(MMHeapThreadCache::CountKept(), 0u);
    void* r = Alloc(48);
    ASSERT_EQ(r, p);
    EXPECT_EQ(ReadKeptWord(r), 0u);
    MMHeap<MMNode>::Free(r);
    EXPECT_EQ(MMHeapThreadCache::CountKept(), 1u);
    EXPECT_EQ(Alloc(48), r);
}

TEST_F(MMHeapThreadCacheTest, ABinKeepsABoundedNumberOfBlocks)
{
    constexpr unsigned kSize = 48;
    const uint32_t depth = MMHeapThreadCache::DepthOf((kSize - 1) / MMHeapThreadCache::kGranule);
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < 3 * depth; ++i)
        blocks.push_back(Alloc(kSize));
    for (void* p : blocks)
        MMHeap<MMNode>::Free(p);
    EXPECT_LE(MMHeapThreadCache::CountKept(), depth);
    EXPECT_GE(MMHeapThreadCache::CountKept(), depth / 2);
    // The last freed comes back first.
    EXPECT_EQ(Alloc(kSize), blocks.back());
    MMHeap<MMNode>::Free(blocks.back());
    EXPECT_EQ(Heap(MEMHEAP_SMALL)->GetUsed(), kEmpty);
}

TEST_F(MMHeapThreadCacheTest, AReportSeesAnotherThreadsKeptBlocksAsFree)
{
    MMHeapBC* heap1 = Heap(MEMHEAP_SMALL);
    constexpr int kBlocks = 10;
    uint32_t keptBefore = 0;
    uint32_t keptAfter = 99;
    ParkedThread other([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i)
            blocks.push_back(Alloc(48));
        for (void* p : blocks)
            MMHeap<MMNode>::Free(p);
        keptBefore = MMHeapThreadCache::CountKept();
    });
    EXPECT_EQ(keptBefore, static_cast<uint32_t>(kBlocks));
    EXPECT_GT(heap1->GetUsedCounter(), kEmpty);
    EXPECT_EQ(heap1->GetUsed(), kEmpty);
    EXPECT_EQ(heap1->GetUsedCounter(), kEmpty);
    other.Release([&] { keptAfter = MMHeapThreadCache::CountKept(); });
    EXPECT_EQ(keptAfter, 0u);
}

TEST_F(MMHeapThreadCacheTest, AThreadsKeptBlocksGoBackWhenItEnds)
{
    MMHeapBC* heap1 = Heap(MEMHEAP_SMALL);
    uint32_t kept = 0;
    std::thread other([&] {
        std::vector<void*> blocks;
        for (unsigned size = 1; size <= MMHeapThreadCache::kLargestSize; size += 5)
            blocks.push_back(Alloc(size));
        for (void* p : blocks)
            MMHeap<MMNode>::Free(p);
        kept = MMHeapThreadCache::CountKept();
    });
    other.join();
    EXPECT_GT(kept, 0u);
    // No report asked for it: the thread's end gave them back.
    EXPECT_EQ(heap1->GetUsedCounter(), kEmpty);
    uint32_t freeBlocks = 0;
    EXPECT_EQ(UsedByWalk(*heap1, freeBlocks), kEmpty);
    EXPECT_EQ(freeBlocks, 1u);
}

// A benchmark or test may set a manager up where another was, without
// tearing the old one down: the blocks kept from the old one are forgotten.
TEST_F(MMHeapThreadCacheTest, AManagerSetUpAnewOverTheMemoryForgetsTheBlocksKeptThere)
{
    void* stale = Alloc(64);
    MMHeap<MMNode>::Free(stale);
    ASSERT_EQ(MMHeapThreadCache::CountKept(), 1u);

    uint8_t* heap = reinterpret_cast<uint8_t*>(nn::os::GetHeapAddress());
    mpMgr = new (heap) MMMemoryMgr;
    mpMgr->Init(heap + kManagerSize, HeapBytes());
    EXPECT_EQ(MMHeapThreadCache::CountKept(), 0u);
    unsigned char* bases[2] = {heap + kManagerSize, reinterpret_cast<unsigned char*>(nn::os::GetDeviceMemoryAddress())};
    unsigned sizes[2] = {HeapBytes(), kDeviceSize};
    unsigned map[MEMHEAP_COUNT] = {0, 0, 1, MMMemoryMgr::kNoRegion, 1, 0};
    ASSERT_TRUE(mpMgr->InitHeaps(bases, sizes, map));
    void* fresh = Alloc(64);
    ASSERT_NE(fresh, nullptr);
    MMHeap<MMNode>::Free(fresh);
    EXPECT_EQ(Heap(MEMHEAP_SMALL)->GetUsed(), kEmpty);
}

// A dynamic heap whose blocks another thread freed and keeps is deleted by
// the next tidy once it is not current: the tidy gives them back first.
TEST_F(MMHeapThreadCacheTest, AnEmptiedSmallHeapIsDeletedAfterItsBlocksWentThroughACache)
{
    MMHeapSmall* heap1 = mpMgr->GetFirstSmallHeap();
    std::vector<void*> inHeap1;
    std::vector<void*> inDynamic{FillHeap1(256, inHeap1)};
    MMHeapSmall* dynamic = mpMgr->GetCurrentSmallHeap();
    ASSERT_TRUE(dynamic->IsDynamic());
    for (int i = 0; i < 4; ++i)
        inDynamic.push_back(Alloc(32));
    for (void* p : inDynamic)
        ASSERT_TRUE(dynamic->Contains(p));
    const uint32_t heap0Used = Heap(MEMHEAP_MAIN)->GetUsedCounter();

    ParkedThread other([&] {
        for (void* p : inDynamic)
            MMHeap<MMNode>::Free(p);
    });
    EXPECT_GT(dynamic->GetUsedCounter(), kEmpty);
    // Heap 1 takes a request the dynamic heap cannot hold, and becomes
    // current; the next tidy deletes the emptied dynamic heap.
    for (int i = 0; i < 300; ++i) {
        MMHeap<MMNode>::Free(inHeap1.back());
        inHeap1.pop_back();
    }
    void* big = mpMgr->Alloc(0x10000, 16, MEMHEAP_SMALL, 0);
    ASSERT_TRUE(heap1->Contains(big));
    ASSERT_EQ(mpMgr->GetCurrentSmallHeap(), heap1);
    mpMgr->Update();
    EXPECT_EQ(ChainLength(), 1u);
    EXPECT_LT(Heap(MEMHEAP_MAIN)->GetUsedCounter(), heap0Used);
    other.Release();

    MMHeap<MMNode>::Free(big);
    for (void* p : inHeap1)
        MMHeap<MMNode>::Free(p);
    EXPECT_EQ(heap1->GetUsed(), kEmpty);
    EXPECT_EQ(Heap(MEMHEAP_MAIN)->GetUsed(), kEmpty);
}

// Four threads allocate small blocks of every size and free the blocks
// another allocated, so that kept blocks of every heap fill their caches
// and overflow, while the test's thread asks for the heaps' use and tidies
// the chain. Between rounds, with the blocks kept, every counter agrees
// with its heap's blocks; after a report every heap is empty again and
// heap 1 one free block.
TEST_F(MMHeapThreadCacheTest, CountersAndMergesStayExactUnderFourThreads)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 3;
    constexpr int kBlocksPerRound = 3000;
    MMHeapBC* heap1 = Heap(MEMHEAP_SMALL);
    std::vector<std::vector<void*>> blocks(kThreads);
    std::atomic<int> failures{0};
    std::atomic<int> working{0};
    // Each round: allocate, free the next thread's blocks, then wait for
    // the checks; each phase starts and ends at the barrier.
    std::barrier sync(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            uint32_t seed = static_cast<uint32_t>(t + 1);
            for (int round = 0; round < kRounds; ++round) {
                sync.arrive_and_wait();
                for (int i = 0; i < kBlocksPerRound; ++i) {
                    seed = seed * 214013u + 2531011u;
                    const unsigned size = 1 + (seed >> 16) % MMHeapThreadCache::kLargestSize;
                    auto* p = static_cast<uint8_t*>(Alloc(size));
                    if (p == nullptr) {
                        failures.fetch_add(1);
                        continue;
                    }
                    p[0] = p[size - 1] = static_cast<uint8_t>(t);
                    blocks[t].push_back(p);
                    // Some go back at once, to be served again from the cache.
                    if ((seed >> 8) % 4 == 0) {
                        MMHeap<MMNode>::Free(blocks[t].back());
                        blocks[t].pop_back();
                    }
                }
                working.fetch_sub(1);
                sync.arrive_and_wait();
                sync.arrive_and_wait();
                std::vector<void*>& theirs = blocks[(t + 1) % kThreads];
                for (size_t i = 0; i < theirs.size(); i += 2)
                    MMHeap<MMNode>::Free(theirs[i]);
                for (size_t i = 1; i < theirs.size(); i += 2)
                    MMHeap<MMNode>::Free(theirs[i]);
                theirs.clear();
                working.fetch_sub(1);
                sync.arrive_and_wait();
                sync.arrive_and_wait();
            }
        });
    }
    for (int round = 0; round < kRounds; ++round) {
        for (int phase = 0; phase < 2; ++phase) {
            working.store(kThreads);
            sync.arrive_and_wait();
            // Reports and tidies while the threads work.
            while (working.load() != 0) {
                (void)heap1->GetUsed();
                mpMgr->Update();
            }
            sync.arrive_and_wait();
        }
        // Every thread waits, their caches holding blocks of every heap.
        ExpectChainCountersExact();
        EXPECT_EQ(heap1->GetUsed(), kEmpty);
        for (MMHeapSmall* h = mpMgr->GetFirstSmallHeap(); h != nullptr; h = h->GetNext())
            EXPECT_EQ(h->GetUsedCounter(), kEmpty) << h;
        uint32_t freeBlocks = 0;
        EXPECT_EQ(UsedByWalk(*heap1, freeBlocks), kEmpty);
        EXPECT_EQ(freeBlocks, 1u);
        // Only the current heap may outlive the tidy, empty.
        mpMgr->Update();
        for (MMHeapSmall* h = mpMgr->GetFirstSmallHeap()->GetNext(); h != nullptr; h = h->GetNext())
            EXPECT_EQ(h, mpMgr->GetCurrentSmallHeap());
        sync.arrive_and_wait();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(heap1->GetUsedCounter(), kEmpty);
}

} // namespace

} // namespace MMHeapThreadCacheTest_cpp
