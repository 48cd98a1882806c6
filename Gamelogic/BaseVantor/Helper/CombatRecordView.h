// Reads a record of package data (a combat move, one of its sub-records, a
// target's block) field by field, never outside the bounds it was given:
// the block the record lies in. A field, link or array that would leave the
// bounds reads as missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"

class CombatRecordView {
public:
    // An array of u32 entries: {u16 offset from the field, u16 count}.
    struct WordArray {
        const uint8_t* mpFirst = nullptr;
        uint32_t muiCount = 0;

        uint32_t Get(uint32_t i) const
        {
            uint32_t value;
            std::memcpy(&value, mpFirst + size_t{i} * sizeof(uint32_t), sizeof(value));
            return value;
        }
        bool Contains(uint32_t value) const
        {
            for (uint32_t i = 0; i < muiCount; ++i)
                if (Get(i) == value)
                    return true;
            return false;
        }
        bool IsEmpty() const { return muiCount == 0; }
    };

    CombatRecordView() = default;
    // record lies inside bounds (or is null: an invalid view).
    CombatRecordView(const void* record, const BaseArgs* bounds)
        : mpRecord(static_cast<const uint8_t*>(record)), mpBounds(bounds)
    {}

    // A record bounded by its own size word.
    static CombatRecordView OfBlock(const BaseArgs* block) { return CombatRecordView(block, block); }

    bool IsValid() const { return mpRecord != nullptr && mpBounds != nullptr; }
    const uint8_t* GetRecord() const { return mpRecord; }
    const BaseArgs* GetBounds() const { return mpBounds; }

    // True when size bytes at offset lie inside the bounds.
    bool Has(size_t offset, size_t size) const { return IsValid() && mpBounds->Contains(mpRecord + offset, size); }

    uint32_t Word(size_t offset, uint32_t fallback) const { return Read<uint32_t>(offset, fallback); }
    float Float(size_t offset, float fallback) const { return Read<float>(offset, fallback); }

    // The sub-record a u16 link at offset leads to (counted from the link);
    // invalid for a zero link or one that leaves the bounds with its header.
    CombatRecordView Link(size_t offset) const
    {
        const uint16_t link = Read<uint16_t>(offset, 0);
        if (link == 0)
            return CombatRecordView();
        const uint8_t* target = mpRecord + offset + link;
        if (!mpBounds->Contains(target, BaseArgs::kHeaderSize))
            return CombatRecordView();
        return CombatRecordView(target, mpBounds);
    }

    // The u32 array at offset; empty when it does not lie inside the bounds.
    WordArray Array(size_t offset) const
    {
        if (!Has(offset, sizeof(uint32_t)))
            return WordArray();
        uint16_t header[2];
        std::memcpy(header, mpRecord + offset, sizeof(header));
        const uint8_t* first = mpRecord + offset + header[0];
        if (header[1] == 0 || !mpBounds->Contains(first, size_t{header[1]} * sizeof(uint32_t)))
            return WordArray();
        return WordArray{first, header[1]};
    }

private:
    template <class T>
    T Read(size_t offset, T fallback) const
    {
        if (!Has(offset, sizeof(T)))
            return fallback;
        T value;
        std::memcpy(&value, mpRecord + offset, sizeof(T));
        return value;
    }

    const uint8_t* mpRecord = nullptr;
    const BaseArgs* mpBounds = nullptr;
};
