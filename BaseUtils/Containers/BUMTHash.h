// Lockable hash table: keys (usually name hashes) to values (handles or
// pointers). A key's bucket is key modulo the bucket count; each bucket has
// its own lock, so threads that touch different buckets never wait on each
// other. Entries come from the pool of BUMTHashEntry<K, V, N>, whose lock is
// taken inside a bucket's.
//
//   BUMTHash<unsigned int, GameObjHandle, 4096> names(109);
//   names.Set(BUCRCGenerate("Door01"), handle);
//   GameObjHandle found;
//   if (names.Find(crc, found)) ...
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>

#include <nn/fnd.h>

#include "BaseUtils/Containers/BUEqualsPredicate.h"
#include "BaseUtils/Containers/BUMTHashEntry.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

template <class K, class V, unsigned N, class Pred = BUEqualsPredicate<K>>
class BUMTHash {
public:
    using Entry = BUMTHashEntry<K, V, N>;

    // What Remove gives for a missing key: null for pointer values, -1 otherwise.
    static constexpr V kNone = [] {
        if constexpr (std::is_pointer_v<V>)
            return V(nullptr);
        else
            return static_cast<V>(-1);
    }();

    // Without its bucket array (no memory) the table holds nothing and refuses Set.
    explicit BUMTHash(unsigned bucketCount)
        : mpBuckets(new (std::nothrow) Bucket[bucketCount]), mBucketCount(mpBuckets != nullptr ? bucketCount : 0)
    {}

    BUMTHash(const BUMTHash&) = delete;
    BUMTHash& operator=(const BUMTHash&) = delete;

    // Entries still in the table go back to their pool.
    ~BUMTHash()
    {
        for (unsigned i = 0; i < mBucketCount; ++i)
            RemoveMatching(mpBuckets[i], [](const Entry&) { return true; });
        delete[] mpBuckets;
    }

    // Copies the value out under the bucket's lock; false when the key is absent.
    bool Find(const K& key, V& value) const
    {
        if (mBucketCount == 0)
            return false;
        Bucket& bucket = BucketOf(key);
        BUScopedLock lock(bucket.lock);
        const Entry* entry = FindIn(bucket, key);
        if (entry != nullptr)
            value = entry->value;
        return entry != nullptr;
    }

    // Replaces the value of an existing key or adds an entry; false when no
    // entry can be had.
    bool Set(const K& key, const V& value)
    {
        if (mBucketCount == 0)
            return false;
        Bucket& bucket = BucketOf(key);
        BUScopedLock lock(bucket.lock);
        Entry* entry = FindIn(bucket, key);
        if (entry == nullptr)
            entry = Append(bucket, key);
        if (entry != nullptr)
            entry->value = value;
        return entry != nullptr;
    }

    // The removed value, or kNone when the key is absent. Found and unlinked
    // in one hold of the lock, so two removers cannot both take the entry.
    V Remove(const K& key)
    {
        if (mBucketCount == 0)
            return kNone;
        Bucket& bucket = BucketOf(key);
        BUScopedLock lock(bucket.lock);
        Entry* entry = FindIn(bucket, key);
        V value = kNone;
        if (entry != nullptr) {
            value = entry->value;
            Unlink(entry);
        }
        return value;
    }

    // Drops every entry whose value has the given upper 16 bits (a package's
    // index in its handles), one bucket at a time.
    void RemoveWhere(uint16_t upper) requires(std::is_integral_v<V> && sizeof(V) == 4)
    {
        for (unsigned i = 0; i < mBucketCount; ++i) {
            RemoveMatching(mpBuckets[i],
                           [upper](const Entry& e) { return (static_cast<uint32_t>(e.value) >> 16) == upper; });
        }
    }

    // Drops every entry whose value matches, one bucket at a time.
    template <class Match>
    void RemoveIf(Match match)
    {
        for (unsigned i = 0; i < mBucketCount; ++i)
            RemoveMatching(mpBuckets[i], [&match](const Entry& e) { return match(e.value); });
    }

    int32_t GetCount() const { return std::atomic_ref<int32_t>(mCount).load(); }
    unsigned GetBucketCount() const { return mBucketCount; }
    unsigned GetBucketIndex(const K& key) const { return static_cast<unsigned>(key % mBucketCount); }

private:
    struct Bucket {
        BUMTHashLink sentinel;
        BUCriticalSection lock; // guards this bucket's list

        Bucket() : sentinel{&sentinel, &sentinel} {}
    };

    Bucket& BucketOf(const K& key) const { return mpBuckets[GetBucketIndex(key)]; }

    static Entry* FindIn(Bucket& bucket, const K& key)
    {
        for (BUMTHashLink* link = bucket.sentinel.next; link != &bucket.sentinel; link = link->next) {
            Entry* entry = static_cast<Entry*>(link);
            if (Pred()(entry->key, key))
                return entry;
        }
        return nullptr;
    }

    // A new entry at the end of the bucket's list, or null when the pool is exhausted.
    Entry* Append(Bucket& bucket, const K& key)
    {
        Entry* entry = new Entry;
        if (entry == nullptr)
            return nullptr;
        entry->key = key;
        entry->prev = bucket.sentinel.prev;
        entry->next = &bucket.sentinel;
        bucket.sentinel.prev->next = entry;
        bucket.sentinel.prev = entry;
        nn::fnd::Interlocked::Increment(&mCount);
        return entry;
    }

    void Unlink(Entry* entry)
    {
        entry->prev->next = entry->next;
        entry->next->prev = entry->prev;
        delete entry;
        nn::fnd::Interlocked::Decrement(&mCount);
    }

    template <class Match>
    void RemoveMatching(Bucket& bucket, Match match)
    {
        BUScopedLock lock(bucket.lock);
        BUMTHashLink* link = bucket.sentinel.next;
        while (link != &bucket.sentinel) {
            Entry* entry = static_cast<Entry*>(link);
            link = link->next;
            if (match(*entry))
                Unlink(entry);
        }
    }

    Bucket* mpBuckets;
    unsigned mBucketCount;
    mutable int32_t mCount = 0;
};
