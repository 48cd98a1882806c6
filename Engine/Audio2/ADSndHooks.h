// The host functions the sound engine allocates through: ordinary requests
// go to the calling thread's current engine heap, device-memory requests
// (memory the DSP reads) to the device heaps. The engine heaps lock
// themselves, so the hooks take no lock of their own. Every allocation
// returns null when the heap cannot satisfy it.
#pragma once

#include <cstdint>

namespace SE {

// size bytes, 16-byte aligned, from the calling thread's current heap.
void* AllocHook(uint32_t size);
// The same with the given alignment; the pool flag does not change the heap.
void* AllocHook(uint32_t size, uint32_t alignment, bool defaultPool);
// Device memory: small requests of the default pool try the small device
// heap first, quietly; everything else (and a miss there) takes the device
// heap.
void* AllocDeviceHook(uint32_t size, uint32_t alignment, bool defaultPool);
// Device memory from the device heap.
void* SndPlatformSpecificMalloc(uint32_t size, uint32_t alignment);
// Frees a block of any engine heap; null is ignored.
void FreeHook(void* block);
// The same free; true, also for null.
bool SndPlatformSpecificFree(void* block);

} // namespace SE

// Makes sample data written by the processor visible to the DSP.
void ADFlushDataCache(void* data, uint32_t size);
