// A table that maps name hashes to values: entries kept sorted by hash in
// unsigned order and searched by bisection. A miss gives kNotFound.
#pragma once

#include <cstdint>

template <class T, T kNotFound>
class BUCRCTable {
public:
    struct entry {
        unsigned int hash;
        T value;
    };

    enum Flags : uint8_t { kOwnsEntries = 0x01 };

    BUCRCTable() = default;
    BUCRCTable(const BUCRCTable&) = delete;
    BUCRCTable& operator=(const BUCRCTable&) = delete;
    ~BUCRCTable() { Clear(); }

    // Takes a sorted array of count entries; owned entries are freed with delete[].
    void Set(entry* entries, uint16_t count, bool owns)
    {
        Clear();
        mEntries = entries;
        mCount = count;
        mFlags = owns ? kOwnsEntries : 0;
    }

    void Clear()
    {
        if (mFlags & kOwnsEntries)
            delete[] mEntries;
        mEntries = nullptr;
        mCount = 0;
        mFlags = 0;
    }

    T Find(unsigned int hash) const
    {
        int low = 0;
        int high = static_cast<int>(mCount) - 1;
        while (low <= high) {
            const int middle = (low + high) / 2;
            const unsigned int key = mEntries[middle].hash;
            if (key == hash)
                return mEntries[middle].value;
            if (key < hash)
                low = middle + 1;
            else
                high = middle - 1;
        }
        return kNotFound;
    }

    entry* GetEntries() const { return mEntries; }
    uint16_t GetCount() const { return mCount; }

    // qsort-style order of two entries by hash, unsigned.
    static int CRCTableEntryCompare(const void* a, const void* b)
    {
        const unsigned int left = static_cast<const entry*>(a)->hash;
        const unsigned int right = static_cast<const entry*>(b)->hash;
        if (left < right)
            return -1;
        return left == right ? 0 : 1;
    }

private:
    entry* mEntries = nullptr;
    uint16_t mCount = 0;
    uint8_t mFlags = 0;
};
