#pragma once

#include "Gamelogic/Main/Util/BaseList.h"

// A map from already-hashed u32 keys (name ids, object handles) to values.
// All entries live in one list; the entries of a bucket (key mod B) stand
// next to each other in it, and the bucket names the first and the length.
// An empty bucket points at the list's end node.
template <class V, unsigned int B>
class BaseHashMap {
public:
    struct Entry {
        unsigned int muiKey;
        V mValue;
    };
    typedef typename BaseList<Entry>::Iterator Iterator;
    typedef typename BaseList<Entry>::ConstIterator ConstIterator;

    struct Bucket {
        ListLink* mpFirst;
        unsigned int muiCount;
    };

    BaseHashMap(const BaseHashMap&) = delete;
    BaseHashMap& operator=(const BaseHashMap&) = delete;

    unsigned int GetCount() const { return mpList->GetCount(); }
    unsigned int GetCapacity() const { return mpList->GetCapacity(); }
    bool IsFull() const { return mpList->IsFull(); }

    Iterator begin() { return mpList->begin(); }
    Iterator end() { return mpList->end(); }
    ConstIterator begin() const { return static_cast<const BaseList<Entry>*>(mpList)->begin(); }
    ConstIterator end() const { return static_cast<const BaseList<Entry>*>(mpList)->end(); }

    const Bucket& GetBucket(unsigned int index) const { return mBuckets[index]; }

    // The key's entry, or end() when absent.
    Iterator Find(unsigned int key)
    {
        const Bucket& bucket = mBuckets[key % B];
        ListLink* link = bucket.mpFirst;
        for (unsigned int i = 0; i < bucket.muiCount; ++i, link = link->mpNext) {
            Iterator it(link);
            if (it->muiKey == key)
                return it;
        }
        return end();
    }

    // The key's entry, made at the front of its bucket with a default value
    // when absent; end() when the list has no free node.
    Iterator Insert(unsigned int key)
    {
        Iterator found = Find(key);
        if (found != end())
            return found;
        Bucket& bucket = mBuckets[key % B];
        Iterator node = mpList->InsertDefault(ConstIterator(bucket.mpFirst));
        if (node == end())
            return node;
        node->muiKey = key;
        bucket.mpFirst = node.GetLink();
        ++bucket.muiCount;
        return node;
    }

    void Remove(Iterator node)
    {
        Bucket& bucket = mBuckets[node->muiKey % B];
        --bucket.muiCount;
        if (bucket.muiCount == 0)
            bucket.mpFirst = end().GetLink();
        else if (bucket.mpFirst == node.GetLink())
            bucket.mpFirst = node.GetLink()->mpNext;
        mpList->Erase(node);
    }

    void Clear()
    {
        mpList->Clear();
        ResetBuckets();
    }

protected:
    BaseHashMap() = default;
    ~BaseHashMap() = default;

    // Called by the owner of the entry list once the list is built.
    void Attach(BaseList<Entry>* list)
    {
        mpList = list;
        ResetBuckets();
    }

private:
    void ResetBuckets()
    {
        for (Bucket& bucket : mBuckets)
            bucket = {end().GetLink(), 0};
    }

    BaseList<Entry>* mpList = nullptr;
    Bucket mBuckets[B];
};
