// A compact set of property values in one block of the default pool:
// {u8 count, count u8 ids, padding, count values}. The values start at the
// first multiple of the value's alignment (at least 4) after the ids, so a
// value holding a pointer stays aligned on this 64-bit host. Lookup is
// linear over the ids; adding a property rebuilds the block with one more
// entry and leaves the bundle unchanged when memory is out.
#pragma once

#include <cstdint>
#include <cstring>

#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SePropID.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

template <class TValue>
class SePropBundle {
public:
    SePropBundle() = default;
    SePropBundle(const SePropBundle&) = delete;
    SePropBundle& operator=(const SePropBundle&) = delete;
    ~SePropBundle() { Free(); }

    uint32_t Count() const { return m_pBlock ? m_pBlock[0] : 0; }
    SePropID IdAt(uint32_t index) const { return m_pBlock[1 + index]; }
    TValue& ValueAt(uint32_t index) const { return Values()[index]; }

    // The value of the id, or null when the bundle has none.
    TValue* FindProp(SePropID id) const
    {
        const uint32_t count = Count();
        for (uint32_t i = 0; i < count; ++i) {
            if (m_pBlock[1 + i] == id)
                return &Values()[i];
        }
        return nullptr;
    }

    // The id's value, added zeroed (the block rebuilt) when missing; null
    // without memory, the bundle then as it was.
    TValue* Add(SePropID id)
    {
        if (TValue* found = FindProp(id))
            return found;
        const uint32_t count = Count();
        uint8_t* grown = Allocate(count + 1);
        if (!grown)
            return nullptr;
        grown[0] = static_cast<uint8_t>(count + 1);
        if (count > 0) {
            std::memcpy(grown + 1, m_pBlock + 1, count);
            std::memcpy(grown + ValuesOffset(count + 1), static_cast<const void*>(Values()), count * sizeof(TValue));
        }
        grown[1 + count] = id;
        Free();
        m_pBlock = grown;
        return &Values()[count];
    }

    // Overwrites or adds the id's value; SE_Fail without memory.
    SERESULT SetSeProp(SePropID id, const TValue& value)
    {
        TValue* slot = Add(id);
        if (!slot)
            return SE_Fail;
        *slot = value;
        return SE_Success;
    }

    // Reads count ids then count packed 4-byte values; false when the body
    // is short or memory is out (result says which), the bundle then empty.
    bool Read(CSeBodyReader& reader, uint8_t count, SERESULT& result)
    {
        Free();
        if (count == 0)
            return true;
        // The ids and values must lie in the body before anything is allocated.
        if (static_cast<uint64_t>(count) * (1 + sizeof(TValue)) > reader.Remaining()) {
            result = SE_InvalidFile;
            return false;
        }
        m_pBlock = Allocate(count);
        if (!m_pBlock) {
            result = SE_InsufficientMemory;
            return false;
        }
        m_pBlock[0] = count;
        reader.ReadBytes(m_pBlock + 1, count);
        for (uint32_t i = 0; i < count; ++i)
            reader.ReadBytes(&Values()[i], sizeof(TValue));
        return true;
    }

    void Free()
    {
        if (m_pBlock)
            SE::MemoryMgr::Free(g_DefaultPoolId, m_pBlock);
        m_pBlock = nullptr;
    }

    // Byte offset of the first value in a block of count entries.
    static uint32_t ValuesOffset(uint32_t count) { return (1 + count + kValueAlign - 1) & ~(kValueAlign - 1); }

private:
    static constexpr uint32_t kMinAlign = 4;
    static constexpr uint32_t kValueAlign = alignof(TValue) > kMinAlign ? alignof(TValue) : kMinAlign;

    TValue* Values() const { return reinterpret_cast<TValue*>(m_pBlock + ValuesOffset(Count())); }

    // A zeroed block for count entries; null without memory.
    static uint8_t* Allocate(uint32_t count)
    {
        const uint32_t size = ValuesOffset(count) + count * static_cast<uint32_t>(sizeof(TValue));
        auto* block = static_cast<uint8_t*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, size));
        if (block)
            std::memset(block, 0, size);
        return block;
    }

    uint8_t* m_pBlock = nullptr;
};
