#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Memory/MMHeapDefault.h"
#include "Engine/Memory/MMNode.h"
#include "support/HostTest.h"

namespace MMHeapTest_cpp {

namespace {

constexpr uint32_t kHeapBytes = 0x100000;
constexpr uint32_t kEmpty = 256;

uint32_t Round16(uint32_t n)
{
    return (n + 15u) & ~15u;
}

class MMHeapTest : public HostTest {
protected:
    host::TestOptions Options() const override
    {
        host::TestOptions options;
        options.mapMemory = true;
        return options;
    }

    void SetUp() override
    {
        HostTest::SetUp();
        // The heap object lives below 4 GiB, as the manager's heaps do.
        uint8_t* device = reinterpret_cast<uint8_t*>(nn::os::GetDeviceMemoryAddress());
        mpHeap = new (device) MMHeapDefault(MEMHEAP_MAIN);
        ASSERT_TRUE(mpHeap->Init(device + kObjectSize, kHeapBytes));
    }

    void TearDown() override
    {
        if (mpHeap != nullptr)
            mpHeap->~MMHeapDefault();
        HostTest::TearDown();
    }

    static constexpr size_t kObjectSize = (sizeof(MMHeapDefault) + 15u) & ~size_t(15);

    uint8_t* Alloc(uint32_t size, uint32_t align = 16, uint32_t offset = 0)
    {
        MMNode* node = mpHeap->Alloc(size, align, offset);
        return node != nullptr ? node->GetData() : nullptr;
    }

    // Sizes of the free blocks of a class, in list order, each found in the
    // list its size belongs to.
    std::vector<uint32_t> FreeList(uint32_t cls) const
    {
        std::vector<uint32_t> sizes;
        for (uint32_t list = 0; list < MMHeap<MMNode>::kListCount; ++list) {
            for (MMNode* n = mpHeap->GetListHead(list)->GetListNext(); n != nullptr; n = n->GetListNext()) {
                EXPECT_EQ(MMHeap<MMNode>::GetListOf(n->GetSize()), list) << n->GetSize();
                if (MMHeap<MMNode>::GetFreeClass(n->GetSize()) == cls)
                    sizes.push_back(n->GetSize());
            }
        }
        return sizes;
    }

    MMHeapDefault* mpHeap = nullptr;
};

TEST_F(MMHeapTest, HeapObjectOrRegionAbove4GiBIsRefused)
{
    MMHeapDefault outside(MEMHEAP_MAIN);
    EXPECT_FALSE(outside.Init(mpHeap->GetBase() + kHeapBytes, 0x10000));
    alignas(16) static uint8_t tooSmall[256];
    EXPECT_FALSE(mpHeap->Init(tooSmall, sizeof(tooSmall)));
}

TEST_F(MMHeapTest, EmptyHeapHoldsOneBigFreeBlockAndReads256)
{
    EXPECT_EQ(mpHeap->GetUsed(), kEmpty);
    EXPECT_EQ(mpHeap->GetPeak(), kEmpty);
    EXPECT_EQ(mpHeap->GetSize(), kHeapBytes);
    EXPECT_EQ(FreeList(11), std::vector<uint32_t>{kHeapBytes - kEmpty});
}

TEST_F(MMHeapTest, AllocCountsRoundedSizeAndTailHeaderAndFreeRestoresEmpty)
{
    uint8_t* p = Alloc(20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(mpHeap->GetUsed(), kEmpty + 32 + 16);
    MMHeap<MMNode>* owner = nullptr;
    MMNode* node = MMNode::GetNodeAnHeapFromData(p, owner);
    EXPECT_EQ(owner, mpHeap);
    EXPECT_EQ(node->GetSize(), 20u);
    EXPECT_TRUE(node->IsUsed());

    MMHeap<MMNode>::Free(p);
    EXPECT_EQ(mpHeap->GetUsed(), kEmpty);
    EXPECT_EQ(mpHeap->GetPeak(), kEmpty + 48);
    EXPECT_EQ(FreeList(11), std::vector<uint32_t>{kHeapBytes - kEmpty});
}

TEST_F(MMHeapTest, FreeBetweenTwoFreeBlocksLeavesOneBlock)
{
    uint8_t* a = Alloc(100);
    uint8_t* b = Alloc(200);
    uint8_t* c = Alloc(300);
    uint8_t* guard = Alloc(16);
    ASSERT_NE(guard, nullptr);
    MMHeap<MMNode>::Free(a);
    MMHeap<MMNode>::Free(c);
    const uint32_t before = mpHeap->GetUsed();

    MMHeap<MMNode>::Free(b);

    EXPECT_EQ(mpHeap->GetUsed(), before - Round16(200) - 32);
    MMNode* merged = MMNode::FromData(a);
    EXPECT_FALSE(merged->IsUsed());
    EXPECT_EQ(merged->GetNextNode(), MMNode::FromData(guard));
    MMHeap<MMNode>::Free(guard);
    EXPECT_EQ(mpHeap->GetUsed(), kEmpty);
}

TEST_F(MMHeapTest, RemainderUnder16BytesStaysAsSlackAndReturnsOnFree)
{
    // A free block of exactly 256 bytes between two used ones.
    uint8_t* x = Alloc(256);
    uint8_t* y = Alloc(16);
    ASSERT_NE(y, nullptr);
    MMHeap<MMNode>::Free(x);
    const uint32_t before = mpHeap->GetUsed();

    // 228 bytes leave 28: a header and 12 bytes, too few for a free node.
    uint8_t* p = Alloc(228);
    EXPECT_EQ(p, x);
    EXPECT_EQ(mpHeap->GetUsed(), before + Round16(228));
    EXPECT_EQ(MMNode::FromData(p)->GetNextNode(), MMNode::FromData(y));

    MMHeap<MMNode>::Free(p);
    EXPECT_EQ(mpHeap->GetUsed(), before);
    EXPECT_EQ(FreeList(2), std::vector<uint32_t>{256});
}

TEST_F(MMHeapTest, RemainderOf16BytesBecomesAFreeNode)
{
    uint8_t* x = Alloc(256);
    uint8_t* y = Alloc(16);
    ASSERT_NE(y, nullptr);
    MMHeap<MMNode>::Free(x);
    const uint32_t before = mpHeap->GetUsed();

    uint8_t* p = Alloc(224);
    EXPECT_EQ(p, x);
    EXPECT_EQ(mpHeap->GetUsed(), before + 224 + 16);
    MMNode* tail = MMNode::FromData(p)->GetNextNode();
    EXPECT_FALSE(tail->IsUsed());
    EXPECT_EQ(tail->GetSize(), 16u);
}

// Three equal free blocks separated by used ones, freed in order: the list
// holds them newest first.
struct FitCase {
    uint32_t size;
    uint32_t request;     // searches from the blocks' own class
    size_t expectedIndex; // which of the three freed blocks is taken
};

class MMHeapFitTest : public MMHeapTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(MMHeapFitTest, TakesFirstInListUpTo4096AndLastAbove)
{
    const uint32_t size = GetParam().size;
    uint8_t* blocks[3];
    for (uint8_t*& block : blocks) {
        block = Alloc(size);
        ASSERT_NE(Alloc(16), nullptr);
    }
    for (uint8_t* block : blocks)
        MMHeap<MMNode>::Free(block);

    EXPECT_EQ(Alloc(GetParam().request), blocks[GetParam().expectedIndex]);
}

INSTANTIATE_TEST_SUITE_P(Classes, MMHeapFitTest,
                         ::testing::Values(FitCase{512, 500, 2}, FitCase{4096, 4000, 2}, FitCase{4112, 4112, 0},
                                           FitCase{20000, 20000, 0}));

TEST_F(MMHeapTest, BestFitPrefersTheSmallestFittingBlockAbove4096)
{
    uint8_t* big = Alloc(7000);
    ASSERT_NE(Alloc(16), nullptr);
    uint8_t* snug = Alloc(5000);
    ASSERT_NE(Alloc(16), nullptr);
    MMHeap<MMNode>::Free(snug);
    MMHeap<MMNode>::Free(big);

    EXPECT_EQ(Alloc(4800), snug);
}

// The lock-free hint that lets the small-heap chain pass over a heap: false
// only when no free block of the heap can be large enough.
TEST_F(MMHeapTest, MayServeIsFalseOnlyWhenNoFreeBlockIsLargeEnough)
{
    EXPECT_TRUE(mpHeap->MayServe(16));
    uint8_t* a = Alloc(100);
    ASSERT_NE(Alloc(16), nullptr);
    const std::vector<uint32_t> rest = FreeList(11);
    ASSERT_EQ(rest.size(), 1u);
    ASSERT_NE(Alloc(rest[0]), nullptr);
    EXPECT_FALSE(mpHeap->MayServe(1));
    EXPECT_FALSE(mpHeap->MayServe(16));

    MMHeap<MMNode>::Free(a);
    EXPECT_TRUE(mpHeap->MayServe(16));
    EXPECT_TRUE(mpHeap->MayServe(100));
    EXPECT_FALSE(mpHeap->MayServe(200));
    EXPECT_FALSE(mpHeap->MayServe(5000));
    EXPECT_EQ(Alloc(100), a);
    EXPECT_FALSE(mpHeap->MayServe(16));
}

TEST_F(MMHeapTest, ASizeClassFoundEmptyIsSearchedAgainOnceRefilled)
{
    uint8_t* a = Alloc(100);
    ASSERT_NE(Alloc(16), nullptr);
    MMHeap<MMNode>::Free(a);
    ASSERT_EQ(Alloc(100), a);
    // This search finds class 1 empty and is served by the big block.
    uint8_t* b = Alloc(100);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(Alloc(16), nullptr);

    MMHeap<MMNode>::Free(a);

    EXPECT_EQ(FreeList(1).size(), 1u);
    EXPECT_EQ(Alloc(100), a);
}

TEST_F(MMHeapTest, SizeClasses)
{
    struct {
        uint32_t size;
        uint32_t freeClass;
        uint32_t searchClass;
    } const cases[] = {
        {0, 0, 0},   {63, 0, 0},   {64, 0, 1},   {65, 1, 1},      {127, 1, 1},     {128, 1, 2},        {129, 2, 2},
        {256, 2, 3}, {4096, 6, 7}, {4097, 7, 7}, {65536, 10, 11}, {65537, 11, 11}, {1u << 30, 11, 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MMHeap<MMNode>::GetFreeClass(c.size), c.freeClass) << c.size;
        EXPECT_EQ(MMHeap<MMNode>::GetSearchClass(c.size), c.searchClass) << c.size;
    }
}

TEST_F(MMHeapTest, AlignmentAndAlignOffset)
{
    struct {
        uint32_t align;
        uint32_t offset;
    } const cases[] = {{16, 0}, {64, 0}, {4096, 0}, {64, 8}, {32, 40}, {4, 0}};
    for (const auto& c : cases) {
        uint8_t* p = Alloc(100, c.align, c.offset);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((reinterpret_cast<uintptr_t>(p) + c.offset) % c.align, 0u) << c.align << "/" << c.offset;
    }
}

TEST_F(MMHeapTest, GapBeforeAnAlignedBlockBecomesAFreeBlock)
{
    uint8_t* first = Alloc(16);
    uint8_t* p = Alloc(64, 4096);
    ASSERT_NE(p, nullptr);
    MMNode* gap = MMNode::FromData(first)->GetNextNode();
    EXPECT_FALSE(gap->IsUsed());
    EXPECT_EQ(gap->GetNextNode(), MMNode::FromData(p));
    MMHeap<MMNode>::Free(p);
    MMHeap<MMNode>::Free(first);
    EXPECT_EQ(mpHeap->GetUsed(), kEmpty);
}

TEST_F(MMHeapTest, FailedRequestsReturnNullAndLeaveTheHeapUnchanged)
{
    const uint32_t sizes[] = {kHeapBytes, 0x80000000u, 0xFFFFFFF8u};
    for (uint32_t size : sizes)
        EXPECT_EQ(Alloc(size), nullptr) << size;
    EXPECT_EQ(Alloc(16, 3), nullptr);
    EXPECT_EQ(mpHeap->GetUsed(), kEmpty);
    EXPECT_EQ(FreeList(11), std::vector<uint32_t>{kHeapBytes - kEmpty});
}

TEST_F(MMHeapTest, FreeNullAndSecondFreeAreIgnored)
{
    MMHeap<MMNode>::Free(nullptr);
    uint8_t* p = Alloc(40);
    uint8_t* guard = Alloc(40);
    ASSERT_NE(guard, nullptr);
    MMHeap<MMNode>::Free(p);
    const uint32_t used = mpHeap->GetUsed();
    MMHeap<MMNode>::Free(p);
    EXPECT_EQ(mpHeap->GetUsed(), used);
    // Absorbed by a free neighbour, the header still reads free.
    MMHeap<MMNode>::Free(guard);
    MMHeap<MMNode>::Free(guard);
    EXPECT_EQ(mpHeap->GetUsed(), kEmpty);
}

TEST_F(MMHeapTest, ReallocShrinksInPlace)
{
    uint8_t* p = Alloc(1000);
    uint8_t* q = Alloc(1000);
    ASSERT_NE(Alloc(16), nullptr);
    const uint32_t before = mpHeap->GetUsed();

    // Next block used: the freed tail becomes a free node of its own.
    mpHeap->Realloc(p, 498);
    EXPECT_EQ(MMNode::FromData(p)->GetSize(), 500u);
    EXPECT_EQ(mpHeap->GetUsed(), before - Round16(1000) + Round16(500) + 16);
    MMNode* tail = MMNode::FromData(p)->GetNextNode();
    EXPECT_FALSE(tail->IsUsed());
    EXPECT_EQ(tail->GetNextNode(), MMNode::FromData(q));

    // Next block free: it grows down to the new end.
    MMHeap<MMNode>::Free(q);
    const uint32_t beforeQ = mpHeap->GetUsed();
    mpHeap->Realloc(p, 100);
    EXPECT_EQ(mpHeap->GetUsed(), beforeQ - Round16(500) + Round16(100));
    EXPECT_EQ(MMNode::FromData(p)->GetNextNode(), reinterpret_cast<MMNode*>(p + 100));
}

// Free blocks of several sizes, each between two used ones (freed newest
// last): a request takes the first listed block of the smallest size range
// that holds one it fits in, never a smaller fragment.
TEST_F(MMHeapTest, RequestTakesABlockOfItsOwnSizeRangeBeforeLargerOnes)
{
    struct {
        uint32_t request;
        uint32_t expectedBlock; // size of the free block that serves it
    } const cases[] = {
        {48, 48}, {44, 48}, {50, 64}, {16, 16}, {17, 32}, {200, 208}, {209, 400}, {400, 400}, {401, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const uint32_t sizes[] = {16, 32, 48, 64, 208, 400};
        std::vector<uint8_t*> blocks;
        std::vector<uint8_t*> guards;
        for (uint32_t size : sizes) {
            blocks.push_back(Alloc(size));
            guards.push_back(Alloc(16));
            ASSERT_NE(guards.back(), nullptr);
        }
        for (uint8_t* block : blocks)
            MMHeap<MMNode>::Free(block);

        uint8_t* p = Alloc(c.request);
        ASSERT_NE(p, nullptr);
        uint8_t* expected = nullptr;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (sizes[i] == c.expectedBlock)
                expected = blocks[i];
        }
        if (c.expectedBlock != 0)
            EXPECT_EQ(p, expected);
        else
            EXPECT_GT(p, guards.back()); // from the big block after them all

        MMHeap<MMNode>::Free(p);
        for (uint8_t* guard : guards)
            MMHeap<MMNode>::Free(guard);
        ASSERT_EQ(mpHeap->GetUsed(), kEmpty);
        ASSERT_EQ(FreeList(11), std::vector<uint32_t>{kHeapBytes - kEmpty});
    }
}

// Four threads fill one heap at once, then free all of it at once, each
// freeing the blocks another allocated, so that neighbours merge under
// contention: the counters must add up exactly at each step, and the heap
// must end as one free block again.
TEST_F(MMHeapTest, CountersAndMergesStayExactUnderFourThreads)
{
    constexpr int kThreads = 4;
    constexpr int kBlocksPerThread = 1000;
    std::vector<std::vector<uint8_t*>> blocks(kThreads);
    std::vector<uint64_t> bytes(kThreads, 0);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            uint32_t seed = static_cast<uint32_t>(t + 1);
            for (int i = 0; i < kBlocksPerThread; ++i) {
                seed = seed * 214013u + 2531011u;
                // Multiples of 16: no slack, so each block costs its size
                // and the header of the free tail it splits off.
                const uint32_t size = 16 * (1 + (seed >> 16) % 16);
                uint8_t* p = Alloc(size);
                if (p == nullptr) {
                    failures.fetch_add(1);
                    continue;
                }
                p[size - 1] = static_cast<uint8_t>(t);
                blocks[t].push_back(p);
                bytes[t] += size + MMNode::kHeaderSize;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    ASSERT_EQ(failures.load(), 0);
    uint64_t expected = kEmpty;
    for (uint64_t b : bytes)
        expected += b;
    EXPECT_EQ(mpHeap->GetUsed(), expected);
    EXPECT_EQ(mpHeap->GetPeak(), expected);

    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Every other block of the next thread's, then the rest: frees
            // land between used and free neighbours alike.
            std::vector<uint8_t*>& mine = blocks[(t + 1) % kThreads];
            for (int pass = 0; pass < 2; ++pass) {
                for (size_t i = static_cast<size_t>(pass); i < mine.size(); i += 2)
                    MMHeap<MMNode>::Free(mine[i]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mpHeap->GetUsed(), kEmpty);
    EXPECT_EQ(FreeList(11), std::vector<uint32_t>{kHeapBytes - kEmpty});
    for (uint32_t cls = 0; cls < 11; ++cls)
        EXPECT_TRUE(FreeList(cls).empty()) << cls;
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(MMHeapTest, SanitizerCatchesHeaderOverrunAndUseAfterFree)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    uint8_t* p = Alloc(32);
    ASSERT_NE(Alloc(32), nullptr);
    p[31] = 1;
    EXPECT_DEATH(p[32] = 1, "use-after-poison");
    MMHeap<MMNode>::Free(p);
    EXPECT_DEATH(p[0] = 1, "use-after-poison");
}
#endif

} // namespace

} // namespace MMHeapTest_cpp
