/*
 * Grows the memory of the two planes on demand; both lie in one block, so freeing mpLeft releases
 * mpRight as well.
 */
#include "Engine/Movie/3ds/ADAudioBuffer.h"

#include "Engine/Streaming/STIOBuffer.h"

BUPool<ADAudioBuffer, 16> ADAudioBuffer::sPool;

namespace {
constexpr uint32_t kHalfBufferAlignment = 16;
}

ADAudioBuffer::~ADAudioBuffer()
{
    STIOBuffer::FreeBlock(mpLeft);
}

bool ADAudioBuffer::Reserve(uint32_t bytes)
{
    if (bytes <= muiCapacity)
        return true;
    const uint32_t half = (bytes / 2 + kHalfBufferAlignment - 1) / kHalfBufferAlignment * kHalfBufferAlignment;
    // Allocated before the old block is freed, so a failure leaves the buffer as it was; 1000
    // bytes ask for 2 * 512.
    unsigned char* memory =
        static_cast<unsigned char*>(STIOBuffer::AllocBlock(2 * half, kHalfBufferAlignment, MEMHEAP_CURRENT));
    if (memory == nullptr)
        return false;
    STIOBuffer::FreeBlock(mpLeft);
    mpLeft = memory;
    mpRight = memory + half;
    muiCapacity = bytes;
    return true;
}
