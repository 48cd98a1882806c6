// Shared by the movie middleware libraries: their allocation pairs and
// little-endian field reads.
#pragma once

#include <cstdint>
#include <cstring>

#include "mw/mo/allocator.h"

namespace mw::mo::internal {

class Allocator {
public:
    bool Initialize(AllocFn alloc, FreeFn free)
    {
        if (alloc == nullptr || free == nullptr)
            return false;
        mAlloc = alloc;
        mFree = free;
        return true;
    }
    void Finalize()
    {
        mAlloc = nullptr;
        mFree = nullptr;
    }
    bool IsInitialized() const { return mAlloc != nullptr; }
    void* Alloc(uint32_t size) const { return mAlloc != nullptr && size != 0 ? mAlloc(size) : nullptr; }
    void Free(void* block) const
    {
        if (block != nullptr && mFree != nullptr)
            mFree(block);
    }

private:
    AllocFn mAlloc = nullptr;
    FreeFn mFree = nullptr;
};

// Pictures keep their lines padded to a power-of-two width, the width of
// the texture they are converted into.
inline uint32_t PaddedWidth(uint32_t width)
{
    uint32_t padded = 8;
    while (padded < width)
        padded <<= 1;
    return padded;
}

inline uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t ReadU64(const uint8_t* p)
{
    return static_cast<uint64_t>(ReadU32(p)) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
}

} // namespace mw::mo::internal
