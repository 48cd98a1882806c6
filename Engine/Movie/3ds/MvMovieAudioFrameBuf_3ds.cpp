/*
 * Owns a 16-byte aligned copy of one piece of audio and frees it on destruction.
 */
#include "Engine/Movie/3ds/MvMovieAudioFrameBuf.h"

#include <cstring>

#include "Engine/Streaming/STIOBuffer.h"

BUPool<MvMovieAudioFrameBuf, 16> MvMovieAudioFrameBuf::sPool;

MvMovieAudioFrameBuf::~MvMovieAudioFrameBuf()
{
    STIOBuffer::FreeBlock(mpData);
}

bool MvMovieAudioFrameBuf::SetData(const void* data, uint32_t bytes)
{
    unsigned char* copy = static_cast<unsigned char*>(STIOBuffer::AllocBlock(bytes, kAlignment, MEMHEAP_CURRENT));
    if (copy == nullptr)
        return false;
    std::memcpy(copy, data, bytes);
    // The old block goes only after the new one is filled, so a failed call keeps the previous
    // data.
    STIOBuffer::FreeBlock(mpData);
    mpData = copy;
    muiBytes = bytes;
    return true;
}
