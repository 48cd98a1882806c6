#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Debug/BUPoison.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace BUPoolTest_cpp {

namespace {

struct Item {
    uint64_t words[2];
};

using ItemPool = BUPool<Item, 16>;

BUPoolPageSizes Sizes(unsigned firstPage, unsigned growthPage)
{
    return BUPoolPageSizes{"Item", 16, firstPage, growthPage};
}

TEST(BUPoolTest, SlotHoldsObjectAndPagePointerRoundedToGranularity)
{
    EXPECT_EQ(ItemPool::SlotSize(), 32u);
    EXPECT_EQ((BUPool<Item, 32>::SlotSize()), 32u);
    struct Small {
        void* link;
    };
    EXPECT_EQ((BUPool<Small, 4>::SlotSize()), 16u);
}

TEST(BUPoolTest, StaticInitAddsTheFirstPage)
{
    ItemPool pool;
    pool.StaticInit(Sizes(3, 2));
    EXPECT_EQ(pool.GetCapacity(), 3u);
    EXPECT_EQ(pool.GetLive(), 0u);
    EXPECT_EQ(pool.GetGrowthPageSize(), 2u);
}

TEST(BUPoolTest, FullPagesGrowByTheGrowthPageSize)
{
    ItemPool pool;
    pool.StaticInit(Sizes(2, 3));
    std::vector<void*> slots;
    for (int i = 0; i < 6; ++i)
        slots.push_back(pool.Alloc());
    for (void* slot : slots)
        ASSERT_NE(slot, nullptr);
    EXPECT_EQ(pool.GetCapacity(), 2u + 3u + 3u);
    EXPECT_EQ(pool.GetLive(), 6u);
    for (void* slot : slots)
        pool.Free(slot);
    EXPECT_EQ(pool.GetLive(), 0u);
}

TEST(BUPoolTest, SlotsDoNotOverlap)
{
    ItemPool pool;
    pool.StaticInit(Sizes(4, 4));
    std::vector<Item*> items;
    for (uint64_t i = 0; i < 10; ++i) {
        items.push_back(static_cast<Item*>(pool.Alloc()));
        items.back()->words[0] = i;
        items.back()->words[1] = ~i;
    }
    for (uint64_t i = 0; i < 10; ++i) {
        EXPECT_EQ(items[i]->words[0], i);
        EXPECT_EQ(items[i]->words[1], ~i);
    }
    for (Item* item : items)
        pool.Free(item);
}

// Two full pages of two slots; every object of the second page is released.
TEST(BUPoolTest, EmptyLaterPageIsFreedOnlyWhileSpareSlotsRemain)
{
    struct Case {
        bool releaseOneOfFirstPage;
        unsigned capacityAfter;
    };
    for (const Case c : {Case{false, 4u}, Case{true, 2u}}) {
        ItemPool pool;
        pool.StaticInit(Sizes(2, 2));
        void* a = pool.Alloc();
        pool.Alloc();
        void* c1 = pool.Alloc();
        void* c2 = pool.Alloc();
        if (c.releaseOneOfFirstPage)
            pool.Free(a);
        pool.Free(c1);
        pool.Free(c2);
        EXPECT_EQ(pool.GetCapacity(), c.capacityAfter) << "release in first page: " << c.releaseOneOfFirstPage;
    }
}

TEST(BUPoolTest, FirstPageIsNeverFreed)
{
    ItemPool pool;
    pool.StaticInit(Sizes(2, 2));
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.GetCapacity(), 2u);
    EXPECT_EQ(pool.Alloc(), b);
}

// The freed page still had fresh slots; they went with it.
TEST(BUPoolTest, FreeingTheNewestPageForgetsItsFreshSlots)
{
    ItemPool pool;
    pool.StaticInit(Sizes(2, 4));
    void* a = pool.Alloc();
    pool.Alloc();
    void* c = pool.Alloc();
    EXPECT_EQ(pool.GetCapacity(), 6u);
    pool.Free(a);
    pool.Free(c);
    EXPECT_EQ(pool.GetCapacity(), 2u);
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetCapacity(), 6u);
}

// Released slots come back before fresh ones, last released first, from
// the page that most recently got a released slot: no walk over the pages.
// (Reading the live count first gives the thread's kept slots back to
// their pages.)
TEST(BUPoolTest, ReleasedSlotsAreReusedFromThePageThatGotOneLast)
{
    ItemPool pool;
    pool.StaticInit(Sizes(2, 2));
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    pool.Alloc();
    void* d = pool.Alloc();
    pool.Free(a);
    pool.Free(d);
    pool.Free(b);
    EXPECT_EQ(pool.GetLive(), 1u);
    EXPECT_EQ(pool.Alloc(), d);
    EXPECT_EQ(pool.Alloc(), b);
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_EQ(pool.GetCapacity(), 4u);
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetCapacity(), 6u);
}

// A page between two others empties and goes; the chain and the partial
// list still lead to every remaining slot.
TEST(BUPoolTest, EmptyMiddlePageGoesAndTheOthersStayUsable)
{
    ItemPool pool;
    pool.StaticInit(Sizes(2, 2));
    std::vector<void*> slots;
    for (int i = 0; i < 6; ++i)
        slots.push_back(pool.Alloc());
    pool.Free(slots[0]);
    pool.Free(slots[5]);
    pool.Free(slots[2]);
    pool.Free(slots[3]);
    EXPECT_EQ(pool.GetCapacity(), 4u);
    EXPECT_EQ(pool.GetLive(), 2u);
    void* again[2] = {pool.Alloc(), pool.Alloc()};
    EXPECT_TRUE((again[0] == slots[5] && again[1] == slots[0]) || (again[0] == slots[0] && again[1] == slots[5]));
    EXPECT_EQ(pool.GetCapacity(), 4u);
    for (void* slot : {slots[1], slots[4], again[0], again[1]})
        pool.Free(slot);
    EXPECT_EQ(pool.GetLive(), 0u);
}

// A thread hands its own released slots out again, last released first,
// before any page is searched; once its cache is full, the older half goes
// back to the pages, where the counters see it.
TEST(BUPoolTest, ThreadReusesItsOwnReleasesLastFirst)
{
    ItemPool pool;
    pool.StaticInit(Sizes(2, 2));
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    void* c = pool.Alloc();
    pool.Free(a);
    pool.Free(c);
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(), b);
    EXPECT_EQ(pool.Alloc(), c);
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_EQ(pool.GetCapacity(), 4u);

    constexpr unsigned kMany = 3 * BUPoolSlotCache::kSlots;
    std::vector<void*> slots;
    for (unsigned i = 0; i < kMany; ++i)
        slots.push_back(pool.Alloc());
    for (void* slot : slots)
        pool.Free(slot);
    EXPECT_EQ(pool.GetLive(), 3u);
    for (void* slot : {a, b, c})
        pool.Free(slot);
    EXPECT_EQ(pool.GetLive(), 0u);
    EXPECT_EQ(pool.GetCapacity(), 2u);
}

// A second StaticInit (an engine set up again over the same heaps) starts
// live at 0 while the thread still keeps a released slot: giving that slot
// back later must not take live below 0.
TEST(BUPoolTest, StaticInitAgainLeavesLiveExactWhileSlotsAreKept)
{
    ItemPool pool;
    pool.StaticInit(Sizes(4, 4));
    pool.Free(pool.Alloc());
    pool.StaticInit(Sizes(4, 4));
    EXPECT_EQ(pool.GetLive(), 0u);
    void* again = pool.Alloc();
    EXPECT_EQ(pool.GetLive(), 1u);
    pool.Free(again);
    EXPECT_EQ(pool.GetLive(), 0u);
}

TEST(BUPoolTest, NullIsIgnoredOnRelease)
{
    ItemPool pool;
    pool.StaticInit(Sizes(1, 1));
    pool.Free(nullptr);
    EXPECT_EQ(pool.GetLive(), 0u);
}

// A growth size of 0 hands out nothing once the pages are full, and adds no
// empty page to the chain on each attempt.
TEST(BUPoolTest, ZeroGrowthGivesNullWithoutGrowing)
{
    struct Case {
        unsigned firstPage;
    };
    for (const Case c : {Case{0}, Case{2}}) {
        ItemPool pool;
        pool.StaticInit(Sizes(c.firstPage, 0));
        for (unsigned i = 0; i < c.firstPage; ++i)
            EXPECT_NE(pool.Alloc(), nullptr);
        for (int attempt = 0; attempt < 3; ++attempt)
            EXPECT_EQ(pool.Alloc(), nullptr);
        EXPECT_EQ(pool.GetCapacity(), c.firstPage);
        EXPECT_EQ(pool.GetLive(), c.firstPage);
    }
}

TEST(BUPoolTest, PoolWithoutStaticInitHandsOutNothing)
{
    ItemPool pool;
    EXPECT_EQ(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetCapacity(), 0u);
}

TEST(BUPoolTest, HashEntryFormGrowsByItsPageSize)
{
    ItemPool pool(5);
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetCapacity(), 5u);
}

// Threads share one pool; each writes its mark into its objects and checks
// that nobody else's slot overlapped them.
TEST(BUPoolTest, OnePoolIsSafeAcrossThreads)
{
    ItemPool pool;
    pool.StaticInit(Sizes(8, 4));
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    constexpr int kHeld = 12;
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool, &faults, t] {
            for (int round = 0; round < kRounds; ++round) {
                Item* held[kHeld];
                for (int i = 0; i < kHeld; ++i) {
                    held[i] = static_cast<Item*>(pool.Alloc());
                    held[i]->words[0] = static_cast<uint64_t>(t);
                    held[i]->words[1] = static_cast<uint64_t>(i);
                }
                for (int i = 0; i < kHeld; ++i) {
                    if (held[i]->words[0] != static_cast<uint64_t>(t) || held[i]->words[1] != static_cast<uint64_t>(i))
                        ++faults[t];
                    pool.Free(held[i]);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(faults[t], 0) << "thread " << t;
    EXPECT_EQ(pool.GetLive(), 0u);
}

// A released object's slot is poisoned, so a use of the object is reported;
// its slot is usable again once handed out anew.
TEST(BUPoolDeathTest, UseOfAReleasedObjectIsReported)
{
#ifdef BU_WITH_ASAN
    ItemPool pool;
    pool.StaticInit(Sizes(2, 2));
    auto* item = static_cast<Item*>(pool.Alloc());
    item->words[1] = 7;
    pool.Free(item);
    EXPECT_DEATH(static_cast<volatile Item*>(item)->words[1] = 8, "use-after-poison");
    auto* again = static_cast<Item*>(pool.Alloc());
    ASSERT_EQ(again, item);
    again->words[1] = 9;
    pool.Free(again);
#else
    GTEST_SKIP() << "needs the address sanitizer";
#endif
}

// Releasing an object twice writes the free-list link into a poisoned slot.
TEST(BUPoolDeathTest, SecondReleaseIsReported)
{
#ifdef BU_WITH_ASAN
    ItemPool pool;
    pool.StaticInit(Sizes(2, 2));
    void* kept = pool.Alloc();
    void* item = pool.Alloc();
    pool.Free(item);
    EXPECT_DEATH(pool.Free(item), "use-after-poison");
    pool.Free(kept);
#else
    GTEST_SKIP() << "needs the address sanitizer";
#endif
}

} // namespace

} // namespace BUPoolTest_cpp
