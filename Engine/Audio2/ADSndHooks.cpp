/*
 * Maps the sound engine's allocation calls onto the engine heaps and flushes sample data from the
 * processor cache. Each hook only picks a heap and an alignment and passes the request on.
 */
#include "Engine/Audio2/ADSndHooks.h"

#include <cstdint>

#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Memory/MMNode.h"
#include "nn/snd.h"

namespace {

constexpr uint32_t kDefaultAlignment = 16;
// Device requests of the default pool up to this size try the small device
// heap first.
constexpr uint32_t kSmallDeviceRequestLimit = 256;

} // namespace

namespace SE {

void* AllocHook(uint32_t size)
{
    return gpMemoryMgr->Alloc(size, kDefaultAlignment, MEMHEAP_CURRENT);
}

void* AllocHook(uint32_t size, uint32_t alignment, bool)
{
    return gpMemoryMgr->Alloc(size, alignment, MEMHEAP_CURRENT);
}

void* AllocDeviceHook(uint32_t size, uint32_t alignment, bool defaultPool)
{
    if (defaultPool && size <= kSmallDeviceRequestLimit) {
        // A miss here is no failure, as the request falls through to the device heap. A request of
        // 256 bytes tries this heap, one of 257 does not.
        if (void* block = gpMemoryMgr->TryAlloc(size, alignment, MEMHEAP_DEVICE_FRONT))
            return block;
    }
    return gpMemoryMgr->Alloc(size, alignment, MEMHEAP_DEVICE);
}

void* SndPlatformSpecificMalloc(uint32_t size, uint32_t alignment)
{
    return gpMemoryMgr->Alloc(size, alignment, MEMHEAP_DEVICE);
}

void FreeHook(void* block)
{
    // Free is given no heap, so blocks from every hook above come back through this one call.
    MMHeap<MMNode>::Free(block);
}

bool SndPlatformSpecificFree(void* block)
{
    MMHeap<MMNode>::Free(block);
    return true;
}

} // namespace SE

void ADFlushDataCache(void* data, uint32_t size)
{
    nn::snd::FlushDataCache(reinterpret_cast<uintptr_t>(data), size);
}
