// Objects of the sound engine live in memory of its pools: these construct
// an object in a block of a pool and destroy it back into the same pool.
#pragma once

#include <new>
#include <utility>

#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

// Null when the pool has no memory.
template <class T, class... Args>
T* SeNew(SeMemPoolId poolId, Args&&... args)
{
    void* memory = SE::MemoryMgr::Malloc(poolId, sizeof(T));
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void SeDelete(SeMemPoolId poolId, T* object)
{
    if (!object)
        return;
    object->~T();
    SE::MemoryMgr::Free(poolId, object);
}
