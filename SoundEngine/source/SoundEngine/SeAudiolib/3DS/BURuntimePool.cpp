/*
 * Hands out and takes back blocks under one lock per pool. Get looks for a freed block first, then
 * takes an untouched one, then calls Grow; Free follows the pointer stored behind the block to its
 * chunk and may call Release. Grow and Release take no lock themselves: they run inside Get and
 * Free with mCS held, or in Create before anyone else has the pool.
 */
#include "SoundEngine/SeAudiolib/3DS/BURuntimePool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Memory/MMNode.h"

namespace {

// Works only for powers of two: 20 with alignment 16 gives 35 & ~15 = 32.
uint64_t AlignUp(uint64_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
}

// Copied bytewise because the address may be unaligned: with 10-byte blocks the owner pointer sits
// at offset 10 of the slot.
void* ReadPointer(const void* at)
{
    void* value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void WritePointer(void* at, const void* value)
{
    std::memcpy(at, &value, sizeof(value));
}

} // namespace

BURuntimePool::BURuntimePool(uint32_t blockSize, uint32_t alignment, MemoryHeaps_e heap)
    : muiAlignment(alignment), mcHeap(static_cast<int8_t>(heap)), muiBlockSize(blockSize),
      muiDataSpan(std::max<uint32_t>(blockSize, sizeof(void*)))
{
    // With 4-byte pointers, a 20-byte block at alignment 16 needs 24 bytes and gets a stride of
    // 32. Rounding both stride and header keeps every block aligned once the chunk itself is.
    muiStride = static_cast<uint32_t>(AlignUp(uint64_t{muiDataSpan} + sizeof(void*), muiAlignment));
    muiHeaderSize = static_cast<uint32_t>(AlignUp(sizeof(Chunk), muiAlignment));
}

BURuntimePool::~BURuntimePool()
{
    // A first chunk the pool does not own stays with its owner.
    Chunk* chunk = mbFirstChunkOwned != 0 || mpFirstChunk == nullptr ? mpFirstChunk : mpFirstChunk->mpNext;
    while (chunk != nullptr) {
        Chunk* next = chunk->mpNext;
        MMHeap<MMNode>::Free(chunk);
        chunk = next;
    }
}

BURuntimePool* BURuntimePool::Create(uint32_t memorySize, uint32_t blockSize, uint32_t alignment, MemoryHeaps_e heap)
{
    // Raised before the power-of-two test, so an alignment of 0 is accepted as 16.
    alignment = std::max(alignment, kMinAlignment);
    if (blockSize == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    // The stride and header are computed in 64 bits; a stride beyond 32 bits
    // can never be allocated.
    if (AlignUp(uint64_t{std::max<uint32_t>(blockSize, sizeof(void*))} + sizeof(void*), alignment) > UINT32_MAX)
        return nullptr;
    BURuntimePool* pool = new (std::nothrow) BURuntimePool(blockSize, alignment, heap);
    if (pool == nullptr)
        return nullptr;
    // The remainder is dropped: 1000 bytes of 64-byte blocks give 15 blocks, and later chunks get
    // 15 / 2 + 1 = 8. Headers and owner pointers come on top, so the chunk is larger than
    // memorySize.
    const uint32_t count = memorySize / blockSize;
    pool->muiBlocksPerAddedChunk = count / 2 + 1;
    if (count != 0 && !pool->Grow(count)) {
        delete pool;
        return nullptr;
    }
    pool->mbFirstChunkOwned = 1;
    pool->muiBlocksInUse = 0;
    return pool;
}

void BURuntimePool::Destroy(BURuntimePool* pool)
{
    delete pool;
}

uint32_t BURuntimePool::ChunkBytes(uint32_t count) const
{
    // Summed in 64 bits so that an oversized count is noticed instead of wrapping. The header is
    // never empty, so 0 is free to mean failure.
    const uint64_t bytes = uint64_t{muiHeaderSize} + uint64_t{count} * muiStride;
    return bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : 0;
}

bool BURuntimePool::Grow(uint32_t count)
{
    const uint32_t bytes = ChunkBytes(count);
    if (bytes == 0)
        return false;
    // No member has changed yet, so a failure leaves the pool as it was.
    void* memory = gpMemoryMgr->Alloc(bytes, muiAlignment, static_cast<MemoryHeaps_e>(mcHeap));
    if (memory == nullptr)
        return false;
    Chunk* chunk = static_cast<Chunk*>(memory);
    chunk->mpNext = nullptr;
    chunk->mpFreeList = nullptr;
    chunk->muiInUse = 0;
    chunk->muiCount = count;
    uint8_t* slot = FirstSlot(chunk);
    // Written once per slot; it survives reuse because the free-list link stays within the first
    // muiDataSpan bytes.
    for (uint32_t i = 0; i < count; ++i, slot += muiStride)
        WritePointer(slot + muiDataSpan, chunk);

    if (mpLastChunk != nullptr)
        mpLastChunk->mpNext = chunk;
    else
        mpFirstChunk = chunk;
    mpLastChunk = chunk;
    mpSearchChunk = chunk;
    // Replaces the fresh-block cursor, so Grow may run only when no fresh blocks are left; the old
    // ones would be lost.
    mpNextFresh = FirstSlot(chunk);
    muiFreshBlocks = count;
    muiCapacity += count;
    return true;
}

BURuntimePool::Chunk* BURuntimePool::OwnerOf(const void* block) const
{
    Chunk* chunk = static_cast<Chunk*>(ReadPointer(static_cast<const uint8_t*>(block) + muiDataSpan));
    BU_ASSERT(chunk != nullptr && static_cast<const uint8_t*>(block) >= FirstSlot(chunk) &&
                  static_cast<const uint8_t*>(block) < FirstSlot(chunk) + uint64_t{chunk->muiCount} * muiStride,
              "block does not belong to the chunk its slot names");
    return chunk;
}

void* BURuntimePool::Get()
{
    BUScopedLock<BUCriticalSection> lock(mCS);
    // Chunks before mpSearchChunk have empty free lists, so the search can skip them.
    for (Chunk* chunk = mpSearchChunk; chunk != nullptr; chunk = chunk->mpNext) {
        if (chunk->mpFreeList == nullptr)
            continue;
        mpSearchChunk = chunk;
        void* block = chunk->mpFreeList;
        // A free block's first bytes hold the link to the next free one.
        chunk->mpFreeList = ReadPointer(block);
        ++chunk->muiInUse;
        ++muiBlocksInUse;
        return block;
    }
    if (muiFreshBlocks == 0 && !Grow(muiBlocksPerAddedChunk))
        return nullptr;
    void* block = mpNextFresh;
    --muiFreshBlocks;
    mpNextFresh += muiStride;
    ++OwnerOf(block)->muiInUse;
    ++muiBlocksInUse;
    return block;
}

void BURuntimePool::Free(void* block)
{
    if (block == nullptr)
        return;
    BUScopedLock<BUCriticalSection> lock(mCS);
    Chunk* chunk = OwnerOf(block);
    BU_ASSERT(chunk->muiInUse > 0 && muiBlocksInUse > 0, "block freed more often than taken");
    WritePointer(block, chunk->mpFreeList);
    chunk->mpFreeList = block;
    --chunk->muiInUse;
    --muiBlocksInUse;
    // The chunk goes only if the others still have an unused block. With chunks of 15 and 8,
    // emptying the second releases it when at most 14 blocks are in use; at 15 it stays, so the
    // next Get need not grow again.
    if (chunk->muiInUse == 0 && chunk != mpFirstChunk && muiBlocksInUse < muiCapacity - chunk->muiCount)
        Release(chunk);
    // The freed block may lie before the old search position, and that position may be the chunk
    // just released.
    mpSearchChunk = mpFirstChunk;
}

void BURuntimePool::Release(Chunk* chunk)
{
    Chunk* previous = mpFirstChunk;
    // Ends without a null test because Free never passes the first chunk.
    while (previous->mpNext != chunk)
        previous = previous->mpNext;
    previous->mpNext = chunk->mpNext;
    if (chunk == mpLastChunk) {
        // The fresh blocks were this chunk's.
        mpLastChunk = previous;
        muiFreshBlocks = 0;
        mpNextFresh = nullptr;
    }
    // Must precede the free, since the count is read from the chunk.
    muiCapacity -= chunk->muiCount;
    MMHeap<MMNode>::Free(chunk);
}

uint32_t BURuntimePool::GetBlocksInUse()
{
    // The value can be out of date as soon as the lock is dropped.
    BUScopedLock<BUCriticalSection> lock(mCS);
    return muiBlocksInUse;
}

uint32_t BURuntimePool::GetCapacity()
{
    BUScopedLock<BUCriticalSection> lock(mCS);
    return muiCapacity;
}

uint32_t BURuntimePool::GetChunkCount()
{
    BUScopedLock<BUCriticalSection> lock(mCS);
    uint32_t count = 0;
    for (Chunk* chunk = mpFirstChunk; chunk != nullptr; chunk = chunk->mpNext)
        ++count;
    return count;
}
