/*
 * Ties the general stream ring to a movie's stream and refreshes it on every read.
 */
#include "Engine/Movie/3ds/MVMovieBuffers.h"

#include "BaseUtils/Multithread/BUScopedLock.h"

MVMovieBuffers::MVMovieBuffers(STIOStream* stream, bool loop, uint64_t size)
    : STStreamRingBuffer(stream, loop, kSlotCount, kSlotSize, MEMHEAP_CURRENT, kAlignment, 0, size, false)
{}

MVMovieBuffers::~MVMovieBuffers() = default;

void MVMovieBuffers::UpdateBuffers()
{
    BUScopedLock lock(mBuffersLock);
    UpdateStreaming();
}

uint32_t MVMovieBuffers::GetData(uint64_t offset, uint32_t length, unsigned char* dst)
{
    // The lock is released again before the copy, so mBuffersLock covers the streaming update
    // only.
    UpdateBuffers();
    return STStreamRingBuffer::GetData(offset, length, dst, kAnyKey);
}
