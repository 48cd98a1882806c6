// Stand-in: the sound engine's memory manager, until the engine's own lands.
// Heap pools only: an id is handed out per CreatePool and every allocation
// goes to the C heap. It counts live blocks and pools so that tests can see
// a leak, and fails the Nth request on demand so that tests can inject an
// out-of-memory at any step.
#pragma once

#include <cstdint>

#include "SoundEngine/source/SoundEngine/SeAudiolib/SeTypes.h"

namespace SE::MemoryMgr {

SeMemPoolId CreatePool(void* address, uint32_t memSize, uint32_t blockSize, uint32_t attributes, uint32_t blockAlign);
SERESULT DestroyPool(SeMemPoolId poolId);
void* Malloc(SeMemPoolId poolId, uint32_t size);
void* Malign(SeMemPoolId poolId, uint32_t size, uint32_t align);
SERESULT Free(SeMemPoolId poolId, void* memory);
SERESULT Falign(SeMemPoolId poolId, void* memory);

} // namespace SE::MemoryMgr

namespace SeMemoryMgrStandIn {

// Blocks allocated and not yet freed.
int32_t LiveBlocks();
// Pools created and not yet destroyed.
int32_t LivePools();
// Memory size given to the last CreatePool.
uint32_t LastPoolSize();
// Requests (Malloc, Malign or CreatePool) so far.
uint32_t Requests();
// The request with this number (counted by Requests) fails; -1 for none.
void FailRequest(int64_t request);
// Forgets counters and the injected failure.
void Reset();

} // namespace SeMemoryMgrStandIn
