/*
 * Decides when a resource's bulky data has to be read or dropped, by setting the load count of its
 * reference array against the in-memory flag, and provides the memory for that data. MustLoad and
 * MustUnload can't both be true, since they need opposite states of that flag.
 */
#include "Engine/Resources/RZResourceDiscardable.h"

#include <cstdlib>

#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMMemoryMgr.h"

bool RZResourceDiscardable::MustLoad() const
{
    return RZResource::MustLoad() && (GetFlags() & kFlagDataInMemory) == 0;
}

bool RZResourceDiscardable::MustUnload() const
{
    return !RZResource::MustLoad() && (GetFlags() & kFlagDataInMemory) != 0;
}

bool RZResourceDiscardable::IsDiscardableType(unsigned int type)
{
    // The resource manager casts to RZResourceDiscardable on this answer, so a type listed here
    // must derive from that class.
    switch (type) {
    case CM_RESOURCE_GEOMETRY:
    case CM_RESOURCE_TEXTURE:
    case CM_RESOURCE_HANIM:
    case CM_RESOURCE_BINARY_DATA:
    case CM_RESOURCE_CUTSCENE:
    case CM_RESOURCE_AUDIO_SAMPLE:
    case 29:
    case CM_RESOURCE_HEIGHT_MAP:
        return true;
    default:
        return false;
    }
}

void* RZResourceDiscardable::AllocData(unsigned int size, unsigned int align, int heap)
{
    if (size == 0)
        return nullptr;
    if (gpMemoryMgr != nullptr)
        return gpMemoryMgr->TryAlloc(size, align, static_cast<MemoryHeaps_e>(heap), 0);
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 32 become 131 / 32 * 32 = 128.
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

void RZResourceDiscardable::FreeData(void* block)
{
    if (block == nullptr)
        return;
    if (gpMemoryMgr != nullptr && gpMemoryMgr->Owns(block)) {
        MMHeap<MMNode>::Free(block);
        return;
    }
    std::free(block);
}
