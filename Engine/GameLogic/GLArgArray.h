// Self-relative array of 4-byte values (int, unsigned, 4-byte bool, float)
// inside an argument record: u16 offset from this header, u16 count.
//
// The forms that take the enclosing record check the array against the
// record's size: an array that does not fit is empty. Data from packages is
// read through them; the unchecked forms are for records built in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"

template <class T>
struct GLArgArray {
    static_assert(sizeof(T) == 4, "argument array elements are 4 bytes");

    uint16_t muiOffset;
    uint16_t muiCount;

    unsigned GetCount() const { return muiCount; }

    // Element i, read through a copy: the data is only 4-byte aligned.
    T Get(unsigned i) const
    {
        T value;
        std::memcpy(&value, Element(i), sizeof(T));
        return value;
    }

    // The array at offset of record; an empty array when the record ends
    // before it.
    static const GLArgArray& At(const BaseArgs& record, size_t offset)
    {
        static const GLArgArray kEmpty{0, 0};
        if (!record.Covers(offset, sizeof(GLArgArray)))
            return kEmpty;
        return *reinterpret_cast<const GLArgArray*>(reinterpret_cast<const uint8_t*>(&record) + offset);
    }

    // The count, or 0 when the array does not lie inside record.
    unsigned GetCount(const BaseArgs& record) const
    {
        if (muiCount == 0 || !record.Contains(this, sizeof(*this)))
            return 0;
        return record.Contains(Element(0), size_t{muiCount} * 4u) ? muiCount : 0;
    }

    // Element i, or fallback when i is beyond the checked count.
    T Get(const BaseArgs& record, unsigned i, T fallback = T{}) const
    {
        return i < GetCount(record) ? Get(i) : fallback;
    }

private:
    const uint8_t* Element(unsigned i) const
    {
        return reinterpret_cast<const uint8_t*>(this) + muiOffset + size_t{i} * 4u;
    }
};
static_assert(sizeof(GLArgArray<uint32_t>) == 4);
