// A growable array of plain values in the sound engine's default pool. It
// grows by a fixed step (or is reserved once to its final size); removal
// either keeps the order or lets the last entry take the freed place.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

template <class T, uint32_t TGrowBy = 8>
class CSeArray {
    static_assert(std::is_trivially_copyable_v<T>, "entries are moved as bytes");

public:
    CSeArray() = default;
    CSeArray(const CSeArray&) = delete;
    CSeArray& operator=(const CSeArray&) = delete;
    ~CSeArray() { Term(); }

    // Room for exactly count entries; false without memory.
    bool Reserve(uint32_t count)
    {
        if (count <= m_uReserved)
            return true;
        const uint64_t bytes = uint64_t{count} * sizeof(T);
        if (bytes > UINT32_MAX)
            return false;
        auto* items = static_cast<T*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes)));
        if (!items)
            return false;
        if (m_pItems) {
            std::memcpy(static_cast<void*>(items), m_pItems, sizeof(T) * m_uLength);
            SE::MemoryMgr::Free(g_DefaultPoolId, m_pItems);
        }
        m_pItems = items;
        m_uReserved = count;
        return true;
    }

    // The new last entry, or null when the array cannot grow.
    T* AddLast(const T& item)
    {
        if (m_uLength == m_uReserved && !Reserve(m_uReserved + TGrowBy))
            return nullptr;
        m_pItems[m_uLength] = item;
        return &m_pItems[m_uLength++];
    }

    // Inserts before index (index == Length appends); null when it cannot grow.
    T* Insert(uint32_t index, const T& item)
    {
        BU_ASSERT(index <= m_uLength, "insert position past the end");
        if (m_uLength == m_uReserved && !Reserve(m_uReserved + TGrowBy))
            return nullptr;
        std::memmove(static_cast<void*>(m_pItems + index + 1), m_pItems + index, sizeof(T) * (m_uLength - index));
        m_pItems[index] = item;
        ++m_uLength;
        return &m_pItems[index];
    }

    // Removes an entry keeping the order of the others.
    void Erase(uint32_t index)
    {
        BU_ASSERT(index < m_uLength, "erase position past the end");
        std::memmove(static_cast<void*>(m_pItems + index), m_pItems + index + 1, sizeof(T) * (m_uLength - index - 1));
        --m_uLength;
    }

    // Removes an entry; the last one takes its place.
    void EraseSwap(uint32_t index)
    {
        BU_ASSERT(index < m_uLength, "erase position past the end");
        m_pItems[index] = m_pItems[m_uLength - 1];
        --m_uLength;
    }

    // Index of the first entry equal to item, or -1.
    int32_t Find(const T& item) const
    {
        for (uint32_t i = 0; i < m_uLength; ++i) {
            if (m_pItems[i] == item)
                return static_cast<int32_t>(i);
        }
        return -1;
    }

    void RemoveAll() { m_uLength = 0; }

    // Frees the entries' memory.
    void Term()
    {
        if (m_pItems)
            SE::MemoryMgr::Free(g_DefaultPoolId, m_pItems);
        m_pItems = nullptr;
        m_uLength = 0;
        m_uReserved = 0;
    }

    uint32_t Length() const { return m_uLength; }
    uint32_t Reserved() const { return m_uReserved; }
    bool IsEmpty() const { return m_uLength == 0; }
    T* Data() { return m_pItems; }
    T* begin() { return m_pItems; }
    T* end() { return m_pItems + m_uLength; }
    const T* begin() const { return m_pItems; }
    const T* end() const { return m_pItems + m_uLength; }

    T& operator[](uint32_t index)
    {
        BU_ASSERT(index < m_uLength, "array index past the end");
        return m_pItems[index];
    }
    const T& operator[](uint32_t index) const
    {
        BU_ASSERT(index < m_uLength, "array index past the end");
        return m_pItems[index];
    }

private:
    T* m_pItems = nullptr;
    uint32_t m_uLength = 0;
    uint32_t m_uReserved = 0;
};
