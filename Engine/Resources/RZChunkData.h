// Reading class data field by field: what is left of a chunk at the
// stream's position, and little-endian floats. Loaders check a count
// against the bytes left before they size anything by it.
#pragma once

#include <bit>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

// Bytes of the chunk's payload from the stream's position to its end.
inline unsigned long long RZBytesLeft(const LDChunk& chunk, const BUStream& stream)
{
    const unsigned long long position = stream.GetPos();
    return position < chunk.GetEnd() ? chunk.GetEnd() - position : 0;
}

// True when count records of size bytes fit in what is left of the chunk.
inline bool RZFits(const LDChunk& chunk, const BUStream& stream, unsigned long long count, unsigned long long size)
{
    return count * size <= RZBytesLeft(chunk, stream);
}

// The largest count a u16 field holds.
constexpr uint32_t kRZMaxCount16 = 0xFFFF;
// Bytes of a u32 count field.
constexpr unsigned int kRZCountSize = 4;
constexpr unsigned int kRZAlign = 16;

constexpr unsigned long long RZAlign16(unsigned long long bytes)
{
    return (bytes + kRZAlign - 1) / kRZAlign * kRZAlign;
}

inline float RZReadFloat(BUStream& stream)
{
    return std::bit_cast<float>(stream.ReadInt32());
}

// Three little-endian floats: x, y, z.
inline BUVector3 RZReadVector(BUStream& stream)
{
    const float x = RZReadFloat(stream);
    const float y = RZReadFloat(stream);
    const float z = RZReadFloat(stream);
    return BUVector3(x, y, z);
}
