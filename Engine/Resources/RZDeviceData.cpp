/*
 * Fills device memory from a stream by allocating, reading and flushing, and turns block addresses
 * into the ones the GPU uses; Free gives a block back to the allocator Read took it from.
 */
#include "Engine/Resources/RZDeviceData.h"

#include <nn/os.h>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/3ds/GEStartUp_3ds.h"
#include "Engine/Memory/MMMemoryHeaps.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "nngx.h"

void* RZDeviceData::Read(BUStream& stream, unsigned int size, unsigned int align)
{
    void* block = RZResourceDiscardable::AllocData(size, align, MEMHEAP_DEVICE);
    if (block == nullptr)
        return nullptr;
    // A short read counts as a failure, so the caller gets a whole block or null.
    if (stream.Read(block, size) != size || stream.Fail()) {
        Free(block);
        return nullptr;
    }
    nngxUpdateBuffer(block, static_cast<int>(size));
    return block;
}

void RZDeviceData::Free(void* block)
{
    RZResourceDiscardable::FreeData(block);
}

uint32_t RZDeviceData::PhysicalAddress(const void* block)
{
    return static_cast<uint32_t>(nn::os::ConvertToPhysicalAddress(reinterpret_cast<uintptr_t>(block)));
}

uint32_t RZDeviceData::DeviceOffset(const void* block)
{
    return PhysicalAddress(block) - guiDeviceMemoryPhysicalAddress;
}
