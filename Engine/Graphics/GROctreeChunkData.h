// The payload of one octree chunk, read whole and then parsed field by
// field: every read says whether the field lies inside the payload.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "BaseUtils/Math/BUBox.h"

class BUStream;
class LDChunk;

class GROctreeChunkData {
public:
    GROctreeChunkData() = default;
    ~GROctreeChunkData() { delete[] mpBytes; }
    GROctreeChunkData(const GROctreeChunkData&) = delete;
    GROctreeChunkData& operator=(const GROctreeChunkData&) = delete;

    // The rest of the chunk from the stream's position; false on a short read.
    bool Read(LDChunk& chunk, BUStream& stream);

    uint32_t GetSize() const { return muiSize; }
    const uint8_t* GetBytes() const { return mpBytes; }
    // Whether count bytes from at lie inside the payload.
    bool Has(uint64_t at, uint64_t count) const { return at + count <= muiSize; }
    // Callers check Has first.
    uint32_t U32(uint32_t at) const
    {
        uint32_t value;
        std::memcpy(&value, mpBytes + at, sizeof value);
        return value;
    }
    float F32(uint32_t at) const { return std::bit_cast<float>(U32(at)); }
    // A box on file: centre, then half extents.
    BUBox Box(uint32_t at) const
    {
        return BUBox(BUVector3(F32(at), F32(at + 4), F32(at + 8)), BUVector3(F32(at + 12), F32(at + 16), F32(at + 20)));
    }
    // Hands the bytes over; the caller frees them with delete[].
    uint8_t* Release()
    {
        uint8_t* bytes = mpBytes;
        mpBytes = nullptr;
        muiSize = 0;
        return bytes;
    }

private:
    uint8_t* mpBytes = nullptr;
    uint32_t muiSize = 0;
};
