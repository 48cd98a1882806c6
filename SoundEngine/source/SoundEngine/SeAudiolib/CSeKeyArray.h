// An unsorted array of (key, value) pairs in the default pool, searched by
// key equality; setting a key updates its value or appends it.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"

template <class TKey, class TValue, uint32_t TGrowBy>
class CSeKeyArray {
public:
    struct Item {
        TKey key;
        TValue value;
    };

    // The value of the key, or null.
    TValue* Exists(const TKey& key)
    {
        for (Item& item : m_items) {
            if (item.key == key)
                return &item.value;
        }
        return nullptr;
    }
    // false without memory, the array then unchanged.
    bool Set(const TKey& key, const TValue& value)
    {
        if (TValue* found = Exists(key)) {
            *found = value;
            return true;
        }
        return m_items.AddLast(Item{key, value}) != nullptr;
    }
    // Removes the key if present.
    void Unset(const TKey& key)
    {
        for (uint32_t i = 0; i < m_items.Length(); ++i) {
            if (m_items[i].key == key) {
                m_items.Erase(i);
                return;
            }
        }
    }
    void Erase(uint32_t index) { m_items.Erase(index); }
    uint32_t Length() const { return m_items.Length(); }
    const Item& operator[](uint32_t index) const { return m_items[index]; }
    void Term() { m_items.Term(); }

private:
    CSeArray<Item, TGrowBy> m_items;
};
