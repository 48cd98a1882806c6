// Self-relative array of 4-byte values (int, unsigned, 4-byte bool, float)
// inside an argument record: u16 offset from this header, u16 count.
#pragma once

#include <cstdint>
#include <cstring>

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
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(this) + muiOffset + i * 4u, sizeof(T));
        return value;
    }
};
static_assert(sizeof(GLArgArray<uint32_t>) == 4);
