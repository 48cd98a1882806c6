// Self-relative array of nested argument records: u16 offset from this
// header to the first element, u16 count. Every element has the size of the
// first one, whose size word gives the stride.
#pragma once

#include <cstdint>
#include <cstring>

template <class T>
struct GLArgBlockArray {
    uint16_t muiOffset;
    uint16_t muiCount;

    unsigned GetCount() const { return muiCount; }

    const T* Get(unsigned i) const
    {
        const uint8_t* first = reinterpret_cast<const uint8_t*>(this) + muiOffset;
        uint32_t stride;
        std::memcpy(&stride, first, sizeof(stride));
        return reinterpret_cast<const T*>(first + size_t{i} * stride);
    }
};
static_assert(sizeof(GLArgBlockArray<uint32_t>) == 4);
