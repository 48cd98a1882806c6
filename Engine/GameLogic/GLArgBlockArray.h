// Self-relative array of nested argument records: u16 offset from this
// header to the first element, u16 count. Every element has the size of the
// first one, whose size word gives the stride.
//
// The forms that take the enclosing record check the array against the
// record's size: an array that does not fit, whose elements are not 4-byte
// aligned, or whose stride is below a record header or not a multiple of 4,
// is empty. With a count of 0 the stride word is never read. A reader that
// uses fields up to some end passes that end as the minimum element size:
// an array whose stride is smaller counts as empty too. Data from packages
// is read through them.
#pragma once

#include <cstdint>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"

template <class T>
struct GLArgBlockArray {
    uint16_t muiOffset;
    uint16_t muiCount;

    unsigned GetCount() const { return muiCount; }

    const T* Get(unsigned i) const { return reinterpret_cast<const T*>(First() + size_t{i} * Stride()); }

    // The array at offset of record; an empty array when the record ends
    // before it.
    static const GLArgBlockArray& At(const BaseArgs& record, size_t offset)
    {
        static const GLArgBlockArray kEmpty{0, 0};
        if (!record.Covers(offset, sizeof(GLArgBlockArray)))
            return kEmpty;
        return *reinterpret_cast<const GLArgBlockArray*>(reinterpret_cast<const uint8_t*>(&record) + offset);
    }

    // The count, or 0 when the elements do not lie inside record or are
    // shorter than minSize bytes.
    unsigned GetCount(const BaseArgs& record, uint32_t minSize) const
    {
        const unsigned count = GetCount(record);
        return count != 0 && Stride() >= minSize ? count : 0;
    }

    // Element i, or null when i is beyond the count checked with minSize.
    const T* Get(const BaseArgs& record, unsigned i, uint32_t minSize) const
    {
        return i < GetCount(record, minSize) ? Get(i) : nullptr;
    }

    // The count, or 0 when the elements do not lie inside record.
    unsigned GetCount(const BaseArgs& record) const
    {
        if (muiCount == 0 || !record.Contains(this, sizeof(*this)) || !record.Contains(First(), sizeof(uint32_t)))
            return 0;
        if (reinterpret_cast<uintptr_t>(First()) % 4u != 0)
            return 0;
        const uint32_t stride = Stride();
        if (stride < BaseArgs::kHeaderSize || stride % 4u != 0)
            return 0;
        return record.Contains(First(), size_t{muiCount} * stride) ? muiCount : 0;
    }

    // Element i, or null when i is beyond the checked count.
    const T* Get(const BaseArgs& record, unsigned i) const { return i < GetCount(record) ? Get(i) : nullptr; }

private:
    const uint8_t* First() const { return reinterpret_cast<const uint8_t*>(this) + muiOffset; }

    uint32_t Stride() const
    {
        uint32_t stride;
        std::memcpy(&stride, First(), sizeof(stride));
        return stride;
    }
};
static_assert(sizeof(GLArgBlockArray<uint32_t>) == 4);
