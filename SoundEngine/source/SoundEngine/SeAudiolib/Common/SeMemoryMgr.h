// The sound engine's memory: every allocation it makes names a pool.
//
// A heap pool holds no memory of its own: its id says where a request goes
// (device memory or the calling thread's current heap) and each request
// goes straight to an engine heap. A fixed-block pool hands out blocks of
// one size from chunks it takes from an engine heap.
//
//   SeMemPoolId pool = SE::MemoryMgr::CreatePool(nullptr, size, 64, SeMallocDevice, 0);
//   void* p = SE::MemoryMgr::Malloc(pool, 100);
//   SE::MemoryMgr::Free(pool, p);
//
// Every call may come from any thread.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/Common/SeTypes.h"

// Pool attributes: bit 1 (device memory) and bit 3 (fixed-size blocks)
// change behaviour.
enum SeMemPoolAttributes : uint8_t {
    SeNoAlloc = 0,
    SeMalloc = 1,
    SeMallocDevice = 2,
    SeAllocMask = 3,
    SeFixedSizeBlocksMode = 8,
    SeBlockMgmtMask = 8,
};

struct SeMemSettings {
    uint32_t uMaxNumPools = 0; // stored, not enforced
};

// Usage of a pool; always reported as zeros.
struct PoolMemInfo {
    uint32_t uReserved = 0;
    uint32_t uUsed = 0;
};

// The sound engine's default pool (device memory), -1 until the sound engine
// creates it; small requests of this pool may use the small device heap.
extern SeMemPoolId g_DefaultPoolId;

namespace SE::MemoryMgr {

// Creates the pool table when there is none; SE_InsufficientMemory when it
// cannot be allocated.
SERESULT Init(SeMemSettings* settings);
// Frees the pool table; the pools themselves are left alone.
void Term();

// A new pool id, or -1 when a fixed-block pool cannot be made (block size 0,
// alignment not a power of two, no memory, no table or no free id). The
// address is ignored: memory always comes from an engine heap. A heap pool
// ignores both sizes; a fixed-block pool starts with memorySize / blockSize
// blocks.
SeMemPoolId CreatePool(void* address, uint32_t memorySize, uint32_t blockSize, uint32_t attributes,
                       uint32_t blockAlignment);
// Returns every chunk of a fixed-block pool to its heap; nothing for a heap
// pool or an unknown id.
SERESULT DestroyPool(SeMemPoolId poolId);
// SE_Success for any heap pool id (low half below 3) or a live fixed-block
// pool, else SE_Fail.
SERESULT CheckPoolId(SeMemPoolId poolId);
// Block size of a fixed-block pool; 0 for any other id.
uint32_t GetBlockSize(SeMemPoolId poolId);

// size bytes, 16-byte aligned (a fixed-block pool: one of its blocks,
// whatever the size), or null.
void* Malloc(SeMemPoolId poolId, uint32_t size);
// As Malloc with an alignment of at least 16 (a fixed-block pool's blocks
// keep its own alignment).
void* Malign(SeMemPoolId poolId, uint32_t size, uint32_t alignment);
// Frees a block of Malloc or Malign; null is accepted.
SERESULT Free(SeMemPoolId poolId, void* block);
SERESULT Falign(SeMemPoolId poolId, void* block);

// One block of a fixed-block pool, or null.
void* GetBlock(SeMemPoolId poolId);
// Returns a block to its fixed-block pool; SE_Fail for an unknown pool.
SERESULT ReleaseBlock(SeMemPoolId poolId, void* block);

void GetPoolMemoryUsed(SeMemPoolId poolId, PoolMemInfo& info);

} // namespace SE::MemoryMgr
