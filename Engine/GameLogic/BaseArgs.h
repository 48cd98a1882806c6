// Header of an argument record from package data: u32 size of the whole
// record, u32 type id (game id of the layout's name), u32 third word
// (non-zero in every valid record), then the layout's fields. Records are
// used in place; arrays and nested records inside them are self-relative.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct BaseArgs {
    static constexpr uint32_t kHeaderSize = 12;

    uint32_t muiSize;
    uint32_t muiTypeId;
    uint32_t muiThirdWord;

    // A record whose third word is 0 counts as empty and is not copied.
    bool IsEmpty() const { return muiThirdWord == 0; }

    // True when the record's size covers size bytes at offset: records
    // written by older tools end before their layout's later fields.
    bool Covers(size_t offset, size_t size) const { return offset <= muiSize && size <= muiSize - offset; }

    // True when the bytes [at, at + size) lie inside this record.
    bool Contains(const void* at, size_t size) const
    {
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(this);
        const uint8_t* p = static_cast<const uint8_t*>(at);
        return p >= begin && Covers(static_cast<size_t>(p - begin), size);
    }

    // The field of type T at offset, or fallback when the record ends
    // before it. Read through a copy: fields are only 4-byte aligned.
    template <class T>
    T ReadField(size_t offset, T fallback) const
    {
        if (!Covers(offset, sizeof(T)))
            return fallback;
        T value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(this) + offset, sizeof(T));
        return value;
    }
};
static_assert(sizeof(BaseArgs) == BaseArgs::kHeaderSize);
