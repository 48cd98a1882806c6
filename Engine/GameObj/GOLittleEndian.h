// Little-endian fields of records read into byte buffers.
#pragma once

#include <cstdint>
#include <cstring>

#include "BaseUtils/Math/BUVector3.h"

namespace GOLittleEndian {

inline uint32_t U32(const uint8_t* p)
{
    // Assembling single bytes works for any host byte order and for unaligned p: bytes 1, 2, 0, 0
    // give 513.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline float F32(const uint8_t* p)
{
    const uint32_t bits = U32(p);
    float value;
    // Copying the bits avoids the undefined behaviour of a pointer cast.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline BUVector3 Vector3(const uint8_t* p)
{
    return BUVector3(F32(p), F32(p + 4), F32(p + 8));
}

} // namespace GOLittleEndian
