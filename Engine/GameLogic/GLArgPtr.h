// Self-relative link to a nested argument record: u16 offset from this
// field.
#pragma once

#include <cstdint>

template <class T>
struct GLArgPtr {
    uint16_t muiOffset;

    const T* Get() const { return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(this) + muiOffset); }
};
static_assert(sizeof(GLArgPtr<uint32_t>) == 2);
