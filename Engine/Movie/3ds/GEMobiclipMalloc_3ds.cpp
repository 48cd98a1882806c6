#include "Engine/Movie/3ds/GEMobiclipMalloc.h"

#include "Engine/Streaming/STIOBuffer.h"

namespace {
constexpr uint32_t kAlignment = 32;
}

void* GEMobiclipMalloc(uint32_t size)
{
    return STIOBuffer::AllocBlock(size, kAlignment, MEMHEAP_CURRENT);
}

void GEMobiclipFree(void* block)
{
    STIOBuffer::FreeBlock(block);
}
