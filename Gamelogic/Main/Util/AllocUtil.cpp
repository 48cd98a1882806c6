/*
 * Hands out memory with a header in front that records size, type and tag. MemAlloc picks the work
 * buffer or the general allocator by type and returns the address just past the header. MemFree
 * steps back to that header to learn which of the two takes the block back, so it may only be
 * given null or a pointer from MemAlloc.
 */
#include "Gamelogic/Main/Util/AllocUtil.h"

#include "Gamelogic/Main/Util/AllocUtilMemory.h"

#include <cstdint>
#include <cstring>

namespace {
AllocUtil::Header* HeaderOf(void* p)
{
    return reinterpret_cast<AllocUtil::Header*>(static_cast<unsigned char*>(p) - AllocUtil::kuiHeaderSize);
}

void* TakeBlock(unsigned int total, MemAllocType_e type)
{
    if (type == MEMALLOCTYPE_WORKBUFFER)
        return AllocUtilMemory::GetWorkBuffer(total);
    return AllocUtilMemory::MemoryAlloc(total);
}
} // namespace

void* AllocUtil::MemAlloc(unsigned int size, unsigned short tag, MemAllocType_e type)
{
    if (size == 0 || !IsValidType(type))
        return nullptr;
    // The header must not wrap the 32-bit size handed to the allocator.
    if (size > UINT32_MAX - kuiHeaderSize)
        return nullptr;

    const unsigned int total = size + kuiHeaderSize;
    unsigned char* block = static_cast<unsigned char*>(TakeBlock(total, type));
    if (block == nullptr)
        return nullptr;

    const Header header = {size, static_cast<uint16_t>(type), tag};
    std::memcpy(block, &header, sizeof(header));
    return block + kuiHeaderSize;
}

void AllocUtil::MemFree(void* p, unsigned short /*tag*/)
{
    if (p == nullptr)
        return;

    Header* header = HeaderOf(p);
    // Only the low byte of the type is meaningful.
    switch (header->muiType & 0xFF) {
    case MEMALLOCTYPE_OBJECT:
    case MEMALLOCTYPE_OBJECT_2:
    case MEMALLOCTYPE_OBJECT_3:
        AllocUtilMemory::MemoryFree(header);
        return;
    case MEMALLOCTYPE_WORKBUFFER:
        // The size passed back includes the header, matching the total that MemAlloc requested.
        AllocUtilMemory::FreeWorkBuffer(header->muiSize + kuiHeaderSize, header);
        return;
    default:
        return;
    }
}
