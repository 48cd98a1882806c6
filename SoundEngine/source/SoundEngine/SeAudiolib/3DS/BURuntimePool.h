// A pool of fixed-size blocks in chunks taken from an engine heap. Blocks
// come from the chunks' free lists or, once those are empty, from the
// newest chunk's untouched blocks; when both run out a chunk of half the
// first chunk's blocks plus one is added. A chunk other than the first goes
// back to the heap when its last block is freed and the other chunks have
// room.
//
// Each slot holds the block, then a pointer to the chunk that owns it, so a
// freed block finds its chunk in constant time.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Memory/MMMemoryHeaps.h"
#include "SoundEngine/SeAudiolib/Common/SeTypes.h"

class BURuntimePool {
public:
    static constexpr uint32_t kMinAlignment = 16;

    // A pool of blocks of blockSize bytes aligned to max(alignment, 16) in
    // the given heap, whose first chunk has memorySize / blockSize blocks
    // (none until the first Get when that is 0). Null when the block size is
    // 0, the alignment is not a power of two, the sizes overflow or the heap
    // cannot supply the pool or its first chunk.
    static BURuntimePool* Create(uint32_t memorySize, uint32_t blockSize, uint32_t alignment, MemoryHeaps_e heap);
    // Returns every chunk to its heap and frees the pool.
    static void Destroy(BURuntimePool* pool);

    // One block, or null when a new chunk is needed and the heap has no room
    // (nothing changes then).
    void* Get();
    // Returns a block of this pool; null is ignored.
    void Free(void* block);

    uint32_t GetBlockSize() const { return muiBlockSize; }
    uint32_t GetAlignment() const { return muiAlignment; }
    uint32_t GetBlocksInUse();
    uint32_t GetCapacity();
    uint32_t GetChunkCount();

    SeMemPoolId GetId() const { return mId; }
    void SetId(SeMemPoolId id) { mId = id; }
    BURuntimePool* GetNextInBucket() const { return mpNextInBucket; }
    void SetNextInBucket(BURuntimePool* next) { mpNextInBucket = next; }

private:
    struct Chunk {
        Chunk* mpNext;
        void* mpFreeList;
        uint32_t muiInUse;
        uint32_t muiCount;
    };

    BURuntimePool(uint32_t blockSize, uint32_t alignment, MemoryHeaps_e heap);
    ~BURuntimePool();
    BURuntimePool(const BURuntimePool&) = delete;
    BURuntimePool& operator=(const BURuntimePool&) = delete;

    // Bytes of a chunk of count blocks, or 0 when it does not fit 32 bits.
    uint32_t ChunkBytes(uint32_t count) const;
    // Appends a chunk of count blocks; false when the heap has no room.
    bool Grow(uint32_t count);
    void Release(Chunk* chunk);
    uint8_t* FirstSlot(Chunk* chunk) const { return reinterpret_cast<uint8_t*>(chunk) + muiHeaderSize; }
    Chunk* OwnerOf(const void* block) const;

    uint32_t muiAlignment;
    int8_t mcHeap;
    uint32_t muiBlockSize;
    uint32_t muiFreshBlocks = 0;
    uint32_t muiBlocksPerAddedChunk = 1;
    uint8_t* mpNextFresh = nullptr;
    Chunk* mpFirstChunk = nullptr;
    Chunk* mpLastChunk = nullptr;
    Chunk* mpSearchChunk = nullptr;
    // Guards the chunk chain, the free lists, the fresh-block cursor and the
    // counters.
    BUCriticalSection mCS;
    uint8_t mbFirstChunkOwned = 0;
    uint32_t muiBlocksInUse = 0;
    uint32_t muiCapacity = 0;
    BURuntimePool* mpNextInBucket = nullptr;

    SeMemPoolId mId = SE_INVALID_POOL_ID;
    // Block bytes reserved in a slot: room for the free-list link at least.
    uint32_t muiDataSpan;
    uint32_t muiStride = 0;
    uint32_t muiHeaderSize = 0;
};
