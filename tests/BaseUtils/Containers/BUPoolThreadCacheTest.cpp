// The slots each thread keeps for a pool: the pool's counters stay exact
// while other threads keep slots, the slots go back when a thread ends, and
// a pool may go before a thread that kept its slots.
#include "BaseUtils/Containers/BUPool.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace BUPoolThreadCacheTest_cpp {

namespace {

struct Item {
    uint64_t words[4];
};

using ItemPool = BUPool<Item, 16>;

BUPoolPageSizes Sizes(unsigned firstPage, unsigned growthPage)
{
    return BUPoolPageSizes{"Item", 16, firstPage, growthPage};
}

// Four threads each allocate a batch, then release the batch of the next
// thread. Between the steps, with every thread keeping released slots, the
// main thread reads the live count; after the threads end, every slot of
// every page can be handed out again without the pool growing.
TEST(BUPoolThreadCacheTest, CountersStayExactWhileThreadsReleaseEachOthersSlots)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    constexpr int kHeld = 3 * BUPoolSlotCache::kSlots + 5;
    ItemPool pool;
    pool.StaticInit(Sizes(16, 8));
    std::vector<std::vector<Item*>> held(kThreads, std::vector<Item*>(kHeld));
    std::vector<int> faults(kThreads, 0);
    std::barrier step(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < kHeld; ++i) {
                    held[t][i] = static_cast<Item*>(pool.Alloc());
                    if (held[t][i] == nullptr) {
                        ++faults[t];
                        continue;
                    }
                    held[t][i]->words[0] = static_cast<uint64_t>(t);
                    held[t][i]->words[3] = static_cast<uint64_t>(round * kHeld + i);
                }
                step.arrive_and_wait(); // every batch held
                step.arrive_and_wait(); // counted
                const int other = (t + 1) % kThreads;
                for (int i = 0; i < kHeld; ++i) {
                    Item* item = held[other][i];
                    if (item == nullptr)
                        continue;
                    if (item->words[0] != static_cast<uint64_t>(other) ||
                        item->words[3] != static_cast<uint64_t>(round * kHeld + i))
                        ++faults[t];
                    pool.Free(item);
                }
                step.arrive_and_wait(); // every batch released
                step.arrive_and_wait(); // counted
            }
        });
    }
    for (int round = 0; round < kRounds; ++round) {
        step.arrive_and_wait();
        EXPECT_EQ(pool.GetLive(), unsigned(kThreads * kHeld)) << "round " << round;
        step.arrive_and_wait();
        step.arrive_and_wait();
        EXPECT_EQ(pool.GetLive(), 0u) << "round " << round;
        step.arrive_and_wait();
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(faults[t], 0) << "thread " << t;

    const unsigned capacity = pool.GetCapacity();
    std::set<void*> all;
    for (unsigned i = 0; i < capacity; ++i)
        all.insert(pool.Alloc());
    EXPECT_EQ(all.size(), capacity);
    EXPECT_EQ(all.count(nullptr), 0u);
    EXPECT_EQ(pool.GetCapacity(), capacity) << "slots kept by ended threads were lost";
    EXPECT_EQ(pool.GetLive(), capacity);
    for (void* slot : all)
        pool.Free(slot);
    EXPECT_EQ(pool.GetLive(), 0u);
}

// A page whose slots another thread keeps stays; it goes once that thread
// ends, as it would have gone when they were released.
TEST(BUPoolThreadCacheTest, EndingThreadGivesItsSlotsBackToTheirPages)
{
    ItemPool pool;
    pool.StaticInit(Sizes(2, 2));
    void* a = pool.Alloc();
    pool.Alloc();
    void* c = pool.Alloc();
    void* d = pool.Alloc();
    pool.Free(a);
    std::barrier step(2);
    std::thread worker([&] {
        pool.Free(c);
        pool.Free(d);
        step.arrive_and_wait(); // released
        step.arrive_and_wait(); // counted
    });
    step.arrive_and_wait();
    EXPECT_EQ(pool.GetLive(), 1u);
    EXPECT_EQ(pool.GetCapacity(), 4u);
    step.arrive_and_wait();
    worker.join();
    EXPECT_EQ(pool.GetCapacity(), 2u);
    EXPECT_EQ(pool.GetLive(), 1u);
}

// StaticInit runs again while another thread keeps a released slot: live
// stays 0 then, and when that thread ends.
TEST(BUPoolThreadCacheTest, StaticInitAgainCountsNoSlotAnotherThreadKeeps)
{
    ItemPool pool;
    pool.StaticInit(Sizes(4, 4));
    std::barrier step(2);
    std::thread worker([&] {
        pool.Free(pool.Alloc());
        step.arrive_and_wait(); // slot kept
        step.arrive_and_wait(); // set up again
    });
    step.arrive_and_wait();
    pool.StaticInit(Sizes(4, 4));
    EXPECT_EQ(pool.GetLive(), 0u);
    step.arrive_and_wait();
    worker.join();
    EXPECT_EQ(pool.GetLive(), 0u);
}

// The pool goes while a thread still keeps some of its slots; the thread
// ends afterwards without touching it.
TEST(BUPoolThreadCacheTest, PoolMayGoBeforeAThreadThatKeptItsSlots)
{
    std::optional<ItemPool> pool;
    pool.emplace();
    pool->StaticInit(Sizes(4, 4));
    std::barrier step(2);
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            pool->Free(pool->Alloc());
        pool->Free(pool->Alloc());
        step.arrive_and_wait(); // slots kept
        step.arrive_and_wait(); // pool gone
    });
    step.arrive_and_wait();
    pool.reset();
    step.arrive_and_wait();
    worker.join();
    ItemPool next;
    next.StaticInit(Sizes(2, 2));
    next.Free(next.Alloc());
    EXPECT_EQ(next.GetLive(), 0u);
}

} // namespace

} // namespace BUPoolThreadCacheTest_cpp
