/*
 * Tests BUMTHash, a hash table that picks a bucket by key modulo bucket count and takes its
 * entries from a static pool. Single-threaded tests cover colliding keys, replacement, removal by
 * key or by package, and the return of entries to the pool. The last test runs several threads on
 * one bucket and checks the totals only after all have joined.
 */
#include "BaseUtils/Containers/BUMTHash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace BUMTHashTest_cpp {

namespace {

using HandleHash = BUMTHash<unsigned int, uint32_t, 64>;

TEST(BUMTHashTest, BucketIsKeyModuloBucketCount)
{
    HandleHash table(109);
    struct Case {
        unsigned int key;
        unsigned bucket;
    };
    // The key must stay unsigned: 0xFFFFFFFF falls in bucket 74, while as a signed -1 it would
    // give a negative remainder.
    for (const Case c : {Case{0, 0}, Case{108, 108}, Case{109, 0}, Case{110, 1}, Case{0xFFFFFFFFu, 0xFFFFFFFFu % 109}})
        EXPECT_EQ(table.GetBucketIndex(c.key), c.bucket) << c.key;

    BUMTHash<unsigned long long, void*, 16> materials(1021);
    // The expected bucket is 108. A key cut to 32 bits would be 0 and land in bucket 0.
    EXPECT_EQ(materials.GetBucketIndex(0x100000000ull), 0x100000000ull % 1021);
}

TEST(BUMTHashTest, SetFindRemove)
{
    HandleHash table(109);
    EXPECT_TRUE(table.Set(7, 0x00030001u));
    // 116 shares bucket 7 with key 7, so finding and removing must compare the whole key, not just
    // the bucket.
    EXPECT_TRUE(table.Set(7 + 109, 0x00040001u));
    uint32_t value = 0;
    ASSERT_TRUE(table.Find(7, value));
    EXPECT_EQ(value, 0x00030001u);
    ASSERT_TRUE(table.Find(7 + 109, value));
    EXPECT_EQ(value, 0x00040001u);
    EXPECT_EQ(table.GetCount(), 2);

    EXPECT_EQ(table.Remove(7), 0x00030001u);
    EXPECT_FALSE(table.Find(7, value));
    EXPECT_TRUE(table.Find(7 + 109, value));
    EXPECT_EQ(table.GetCount(), 1);
}

TEST(BUMTHashTest, SettingAnExistingKeyReplacesTheValueAndKeepsTheCount)
{
    HandleHash table(109);
    table.Set(42, 1);
    table.Set(42, 2);
    uint32_t value = 0;
    ASSERT_TRUE(table.Find(42, value));
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(table.GetCount(), 1);
}

TEST(BUMTHashTest, RemovingAMissingKeyGivesNone)
{
    HandleHash table(109);
    table.Set(1, 5);
    // A missing key gives all ones for integer values and null for pointers, as checked below.
    EXPECT_EQ(table.Remove(2), 0xFFFFFFFFu);
    EXPECT_EQ(table.GetCount(), 1);

    int owner = 0;
    BUMTHash<unsigned int, int*, 64> pointers(109);
    pointers.Set(3, &owner);
    EXPECT_EQ(pointers.Remove(4), nullptr);
    EXPECT_EQ(pointers.Remove(3), &owner);
}

TEST(BUMTHashTest, RemoveWhereDropsExactlyOnePackagesEntries)
{
    HandleHash table(109);
    // Keys spread over many buckets; packages 2 and 3 interleave in each.
    for (unsigned int key = 0; key < 500; ++key)
        table.Set(key * 37, ((key % 2 ? 2u : 3u) << 16) | key);
    // The package is the upper half of the value, not part of the key. This entry makes 251 for
    // package 2, so 501 - 251 leaves 250, the even keys.
    table.Set(0xFFFFFFFFu, 0x00020000u);
    table.RemoveWhere(2);
    EXPECT_EQ(table.GetCount(), 250);
    for (unsigned int key = 0; key < 500; ++key) {
        uint32_t value = 0;
        EXPECT_EQ(table.Find(key * 37, value), key % 2 == 0) << key;
    }
    uint32_t value = 0;
    EXPECT_FALSE(table.Find(0xFFFFFFFFu, value));
}

TEST(BUMTHashTest, EntriesReturnToTheirPool)
{
    using Entry = BUMTHash<unsigned int, uint32_t, 32>::Entry;
    // The pool is static and shared by all tables of this type, so the test measures against a
    // starting count.
    const unsigned before = Entry::sPool.GetLive();
    {
        BUMTHash<unsigned int, uint32_t, 32> table(7);
        for (unsigned int key = 0; key < 40; ++key)
            table.Set(key, key);
        table.Remove(3);
        // 40 keys in 7 buckets share buckets; one removal leaves 39 entries, and the table's
        // destructor must give those back.
        EXPECT_EQ(Entry::sPool.GetLive(), before + 39);
    }
    EXPECT_EQ(Entry::sPool.GetLive(), before);
}

// Set, find and remove race on the keys of one bucket. Every value stored
// for a key is that key, so a find must never see another key's value (an
// entry already back in its pool and taken again), and of two removers of
// one key only one may take it.
TEST(BUMTHashTest, ConcurrentSetFindRemoveOnOneBucket)
{
    HandleHash table(109);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    constexpr unsigned kKeys = 3;
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // The keys are 5, 114 and 223, all in bucket 5. Adding t puts neighbouring threads
                // on different keys in the same round.
                const unsigned int key = 5 + 109 * ((round + t) % kKeys);
                table.Set(key, key);
                uint32_t value = key;
                if (table.Find(key, value) && value != key)
                    ++faults;
                const uint32_t gone = table.Remove(key);
                // None is a valid answer here, since another thread may have removed the key after
                // this thread set it.
                if (gone != key && gone != 0xFFFFFFFFu)
                    ++faults;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    // Every set is followed by a remove of the same key on the same thread, so whatever the
    // interleaving, the last operation on each key is a remove and the table ends empty.
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(HandleHash::Entry::sPool.GetLive(), 0u);
}

} // namespace

} // namespace BUMTHashTest_cpp
