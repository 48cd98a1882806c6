/*
 * Checks a fixed-capacity hash map whose entries all sit in one linked list. Each bucket keeps
 * only its first node and a count, so its nodes must stay next to each other through every insert
 * and removal. Most tests therefore end with a check of all the buckets as well as of the keys.
 */
#include "Gamelogic/Main/Util/StaticHashMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace StaticHashMapTest_cpp {

namespace {
typedef StaticHashMap<unsigned int, 8, 8> SmallMap;

// Insert gives back the entry's position and the value is written through it. The assert leaves
// only this helper, but it keeps a full map's end node from being written.
void InsertValue(SmallMap& map, unsigned int key, unsigned int value)
{
    auto it = map.Insert(key);
    ASSERT_TRUE(it != map.end());
    it->mValue = value;
}

// The keys in list order.
std::vector<unsigned int> KeysInOrder(SmallMap& map)
{
    std::vector<unsigned int> keys;
    for (const auto& entry : map)
        keys.push_back(entry.muiKey);
    return keys;
}

// Every bucket's nodes stand next to each other, starting at its first node,
// and the lengths add up to the count.
void ExpectBucketsConsistent(SmallMap& map)
{
    unsigned int total = 0;
    for (unsigned int b = 0; b < 8; ++b) {
        const SmallMap::Bucket& bucket = map.GetBucket(b);
        total += bucket.muiCount;
        if (bucket.muiCount == 0) {
            // An empty bucket points at the end node, not at null.
            EXPECT_EQ(bucket.mpFirst, map.end().GetLink()) << "bucket " << b;
            continue;
        }
        // Walks the shared list from the bucket's first node for its count; with eight buckets a
        // key belongs to bucket key % 8.
        SmallMap::Iterator it(bucket.mpFirst);
        for (unsigned int i = 0; i < bucket.muiCount; ++i, ++it)
            EXPECT_EQ(it->muiKey % 8, b) << "bucket " << b << " node " << i;
    }
    EXPECT_EQ(total, map.GetCount());
}
} // namespace

TEST(StaticHashMapTest, HoldsOneKeyPerBucketUpToItsCapacity)
{
    SmallMap map;
    for (unsigned int key = 0; key < 8; ++key)
        InsertValue(map, key, key * 10);
    EXPECT_EQ(map.GetCount(), 8u);
    EXPECT_TRUE(map.IsFull());
    for (unsigned int key = 0; key < 8; ++key) {
        auto it = map.Find(key);
        ASSERT_TRUE(it != map.end()) << key;
        EXPECT_EQ(it->mValue, key * 10);
    }
    // Key 8 falls into bucket 0, which holds key 0, so the search has to compare keys and not just
    // find the bucket occupied.
    EXPECT_TRUE(map.Find(8) == map.end());
    // A full list has no node for a new key.
    EXPECT_TRUE(map.Insert(9) == map.end());
    ExpectBucketsConsistent(map);
}

TEST(StaticHashMapTest, KeysSharingABucketStayFindableAfterEitherIsRemoved)
{
    // 3 and 11 share bucket 3, and 11 goes in front, giving the order 11, 3, 5. Removing 11 must
    // move the bucket's first node on to 3, while removing 3 must leave it at 11.
    for (unsigned int removed : {3u, 11u}) {
        SCOPED_TRACE(removed);
        SmallMap map;
        InsertValue(map, 3, 30);
        InsertValue(map, 5, 50);
        InsertValue(map, 11, 110);
        EXPECT_EQ(map.GetBucket(3).muiCount, 2u);
        ExpectBucketsConsistent(map);

        map.Remove(map.Find(removed));
        const unsigned int kept = removed == 3 ? 11 : 3;
        auto it = map.Find(kept);
        ASSERT_TRUE(it != map.end());
        EXPECT_EQ(it->mValue, kept * 10);
        EXPECT_TRUE(map.Find(removed) == map.end());
        EXPECT_EQ(map.GetBucket(3).muiCount, 1u);
        EXPECT_EQ(map.GetBucket(3).mpFirst, it.GetLink());
        ExpectBucketsConsistent(map);
    }
}

TEST(StaticHashMapTest, NewestKeyOfABucketComesFirstAndEmptyBucketsAppendAtTheTail)
{
    SmallMap map;
    InsertValue(map, 1, 0);
    InsertValue(map, 2, 0);
    InsertValue(map, 9, 0);  // bucket 1 again: before key 1
    InsertValue(map, 17, 0); // bucket 1 again: before key 9
    InsertValue(map, 4, 0);  // a new bucket: at the tail
    // The list grows as 1, then 1 2, then 9 1 2, then 17 9 1 2, and 4 joins at the end.
    EXPECT_EQ(KeysInOrder(map), (std::vector<unsigned int>{17, 9, 1, 2, 4}));
    EXPECT_EQ(SmallMap::Iterator(map.GetBucket(1).mpFirst)->muiKey, 17u);

    // Inserting a present key gives its entry and adds nothing.
    EXPECT_TRUE(map.Insert(9) == map.Find(9));
    EXPECT_EQ(map.GetCount(), 5u);
    ExpectBucketsConsistent(map);
}

TEST(StaticHashMapTest, RemovingTheLastEntryOfABucketPointsItAtTheEndNode)
{
    SmallMap map;
    InsertValue(map, 6, 0);
    InsertValue(map, 14, 0);
    // 14 is the bucket's first node, so the bucket moves on to 6; removing 6 then leaves it empty,
    // and it must not keep pointing at a freed node.
    map.Remove(map.Find(14));
    map.Remove(map.Find(6));
    EXPECT_EQ(map.GetBucket(6).muiCount, 0u);
    EXPECT_EQ(map.GetBucket(6).mpFirst, map.end().GetLink());
    EXPECT_EQ(map.GetCount(), 0u);

    // The freed nodes serve new keys; with all buckets filled and emptied in
    // mixed order the buckets stay adjacent.
    const unsigned int keys[] = {0, 8, 16, 3, 11, 24, 7, 15};
    // Eight keys fill the map: 0, 8, 16 and 24 in bucket 0, 3 and 11 in bucket 3, 7 and 15 in
    // bucket 7.
    for (unsigned int key : keys)
        InsertValue(map, key, key);
    // 8 leaves the middle of its bucket and 3 the end of its own. The two freed nodes then serve
    // 32 in bucket 0 and 19 in bucket 3.
    map.Remove(map.Find(8));
    map.Remove(map.Find(3));
    InsertValue(map, 32, 32);
    InsertValue(map, 19, 19);
    ExpectBucketsConsistent(map);
    for (unsigned int key : {0u, 16u, 11u, 24u, 7u, 15u, 32u, 19u})
        EXPECT_TRUE(map.Find(key) != map.end()) << key;

    map.Clear();
    EXPECT_EQ(map.GetCount(), 0u);
    ExpectBucketsConsistent(map);
}

TEST(StaticHashMapTest, ValuesThatAreListsAreBuiltInPlace)
{
    // The value is itself a list and must be ready for use as soon as Insert returns, since
    // PushBack is called on it without further setup.
    StaticHashMap<StaticList<int, 4>, 5, 3> map;
    auto it = map.Insert(12);
    ASSERT_TRUE(it != map.end());
    it->mValue.PushBack(1);
    it->mValue.PushBack(2);
    EXPECT_EQ(map.Find(12)->mValue.GetCount(), 2u);
    EXPECT_EQ(map.Find(12)->mValue.Back(), 2);
}

} // namespace StaticHashMapTest_cpp
