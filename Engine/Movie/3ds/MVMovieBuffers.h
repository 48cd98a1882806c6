// The ring a movie file is streamed into: four 128 KiB slots filled in the
// background from the movie's stream, read by file offset.
#pragma once

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Streaming/STStreamRingBuffer.h"

class MVMovieBuffers : public STStreamRingBuffer {
public:
    static constexpr uint32_t kSlotCount = 4;
    static constexpr uint32_t kSlotSize = 0x20000;
    static constexpr uint32_t kAlignment = 32;

    MVMovieBuffers(STIOStream* stream, bool loop, uint64_t size);
    ~MVMovieBuffers() override;

    // Marks landed reads ready and starts reading into the free slots.
    void UpdateBuffers();
    // Advances the ring, then copies what the ready slot holding offset has
    // (at most to that slot's end); the bytes copied.
    uint32_t GetData(uint64_t offset, uint32_t length, unsigned char* dst);

private:
    // Serialises the ring's streaming updates.
    BUCriticalSection mBuffersLock;
};
